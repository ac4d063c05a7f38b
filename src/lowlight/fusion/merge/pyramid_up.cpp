/*
 * Carries what the merge did to a coarse level up to the next finer one. The change, after less
 * before, counts as zero outside the merged area; it is enlarged with the taps of the reduction
 * and added to the fine level, which so keeps its own detail. Three coarse rows roll through the
 * caller's row buffer, and each step yields an even and an odd output row. The chroma of level 0
 * can be replaced by the enlarged merged chroma instead.
 */
#include "base/border.h"
#include "base/numeric.h"
#include "base/vectorised.h"
#include "lowlight/common/scale.h"
#include "lowlight/fusion/merge/pyramid.h"

namespace zeph {
namespace {

using PlaneChange = MergeChange<ConstView<uint8_t>>;

// The taps of the reduction, regrouped by the phase of the output. Each pair sums to 512.
int EvenPhase(int16_t previous, int16_t here) { return -93 * previous + 605 * here; }
int OddPhase(int16_t here, int16_t next) { return 162 * here + 350 * next; }

void LoadChangeRow(const PlaneChange& change, int y, int16_t* __restrict out) {
  std::fill_n(out, change.before.width, 0);
  const Rect inner = change.inner;
  if (y < inner.top || y >= inner.bottom) return;
  // The image before spans the whole level but the one after only inner, hence the two different
  // origins.
  const uint8_t *before = change.before.row(y) + inner.left, *after = change.after.row(y - inner.top);
  for (int x = 0; x < Rect_Width(inner); ++x) out[inner.left + x] = Clamp<int16_t>(after[x] - before[x], -128, 127);
}

/// Enlarges `row`, which has room for a pixel at both ends, and adds it to `fine`.
template <int kChannels>
void AddEnlargedRow(int16_t* __restrict row, int width, const uint8_t* __restrict fine, uint8_t* __restrict out,
                    int16_t* __restrict enlarged) {
  std::copy_n(row + width - kChannels, kChannels, row - kChannels);
  std::copy_n(row, kChannels, row + width);
  for (int x = 0; x < width / kChannels; ++x) {
    for (int channel = 0; channel < kChannels; ++channel) {
      const int16_t* at = row + x * kChannels + channel;
      // The vertical pass took 5 of the 18 bits, so 13 remain: a flat change of 10 becomes 5120 >>
      // 5 = 160 and then 81920 >> 13 = 10.
      enlarged[2 * x * kChannels + channel] = EvenPhase(at[-kChannels], at[0]) >> 13;
      enlarged[(2 * x + 1) * kChannels + channel] = OddPhase(at[0], at[kChannels]) >> 13;
    }
  }
  // The negative tap can push an enlarged change past the limits of its input, so it is limited
  // again before it is added.
  for (int x = 0; x < 2 * width; ++x) out[x] = Clamp<int16_t>(fine[x] + Clamp<int16_t>(enlarged[x], -128, 127), 0, 255);
}

template <int kChannels>
ZEPH_VECTORISED void AddEnlargedChange(const PlaneChange& change, ConstView<uint8_t> fine, View<uint8_t> out,
                                       int16_t* rowBuffer) {
  const auto [width, height] = change.before.size();
  // Three rows, then one with a pixel of room at both ends, then the enlarged one of twice the
  // width: 6 * width + 2 * kChannels values in all.
  int16_t *previous = rowBuffer, *here = previous + width, *next = here + width;
  int16_t *row = next + width + kChannels, *enlarged = row + width + kChannels;
  // The row above row 0 is the last one, as the reduction wraps around too.
  LoadChangeRow(change, height - 1, previous);
  LoadChangeRow(change, 0, here);
  for (int y = 0; y < height; ++y) {
    LoadChangeRow(change, Border_Wrap(y + 1, height), next);
    for (int x = 0; x < width; ++x) row[x] = EvenPhase(previous[x], here[x]) >> 5;
    AddEnlargedRow<kChannels>(row, width, fine.row(2 * y), out.row(2 * y), enlarged);
    for (int x = 0; x < width; ++x) row[x] = OddPhase(here[x], next[x]) >> 5;
    AddEnlargedRow<kChannels>(row, width, fine.row(2 * y + 1), out.row(2 * y + 1), enlarged);
    // Moves the rows on without copying; the oldest becomes next and is overwritten in the
    // following round.
    std::swap(previous, here);
    std::swap(here, next);
  }
}

void ReplaceChroma(const MergeChange<MergeImage>& change, const MergeImage& fine, const MergeImage& out) {
  // Copied first, so that the chroma outside inner keeps its old values.
  MergeImage_Copy(fine, out, 1);
  // A luma pixel of the coarse level is as large as a chroma pair of the fine one.
  const View<Pixel2> pairs = out.planes[1].as<Pixel2>().crop(change.inner);
  LowLight_Upsample2x(change.after.planes[1].as<Pixel2>(), pairs, {0, pairs.height});
}

}  // namespace

void Fusion_AddUpsampledDiff(const PlaneChange& change, ConstView<uint8_t> fine, View<uint8_t> out, int channels,
                             uint16_t* rowBuffer) {
  auto* signedRows = reinterpret_cast<int16_t*>(rowBuffer);
  channels == 1 ? AddEnlargedChange<1>(change, fine, out, signedRows)
                : AddEnlargedChange<2>(change, fine, out, signedRows);
}

void Fusion_UpdateRefLevel(const MergeChange<MergeImage>& change, const MergeImage& fine, const MergeImage& out,
                           int level, const MergeChromaMode& mode, uint16_t* rowBuffer) {
  // Has to match the case in which Fusion_PyrDownFrame makes level 1 with the box mean, since the
  // synthesis filter belongs to the four-tap reduction only.
  const bool replacesChroma = fine.interleaved && level == 0 && mode.halfResolution;
  for (int plane = 0; plane < (replacesChroma ? 1 : fine.planeCount()); ++plane) {
    const PlaneChange part{change.before.planes[plane], change.after.planes[plane],
                           fine.planeRect(plane, change.inner)};
    Fusion_AddUpsampledDiff(part, fine.planes[plane], out.planes[plane], fine.channels(plane), rowBuffer);
  }
  if (replacesChroma) ReplaceChroma(change, fine, out);
}

}  // namespace zeph
