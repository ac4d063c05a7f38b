/*
 * Makes one level of the pyramid from the next finer one. Each output row is filtered vertically
 * into 16-bit sums and then horizontally into bytes, with the caller's row buffer as working
 * memory. The two-plane formats can get a box mean instead for the chroma of level 1, which passes
 * through the spare image when a median follows.
 */
#include "base/border.h"
#include "base/numeric.h"
#include "base/vectorised.h"
#include "base/words.h"
#include "lowlight/fusion/merge/chroma_median.h"
#include "lowlight/fusion/merge/pyramid.h"

namespace zeph {
namespace {

/// (350 a + 605 b + 162 c - 93 d) >> 5, with the taps split at 32 so that everything fits 16 bits.
void FilterDown(ConstView<uint8_t> src, int y, int16_t* __restrict out) {
  // Row y + 1 needs no wrapping, since y and the height are even.
  const uint8_t *a = src.row(Border_Wrap(y - 1, src.height)), *b = src.row(y), *c = src.row(y + 1);
  const uint8_t* d = src.row(Border_Wrap(y + 2, src.height));
  for (int x = 0; x < src.width; ++x) {
    // 350 is 11 * 32 - 2, 605 is 19 * 32 - 3, 162 is 5 * 32 + 2 and -93 is -3 * 32 + 3. The result
    // has 32 times the scale of a pixel: a flat 100 gives 3200.
    const int16_t remainder = 2 * (c[x] - a[x]) + 3 * (d[x] - b[x]);
    out[x] = 11 * a[x] + 19 * b[x] + 5 * c[x] - 3 * d[x] + (remainder >> 5);
  }
}

template <int kChannels>
void FilterAcross(const int16_t* __restrict row, uint8_t* __restrict out, int pixels) {
  for (int x = 0; x < pixels; ++x) {
    for (int channel = 0; channel < kChannels; ++channel) {
      const int16_t* at = row + 2 * x * kChannels + channel;
      // Five of the 20 fraction bits are gone already, so 15 remain: 3200 * 1024 >> 15 is 100. The
      // negative tap can take the result out of the byte range, hence the clamp.
      const int sum = 350 * at[-kChannels] + 605 * at[0] + 162 * at[kChannels] - 93 * at[2 * kChannels];
      out[x * kChannels + channel] = Clamp<int16_t>(sum >> 15, 0, 255);
    }
  }
}

template <int kChannels>
ZEPH_VECTORISED void ReduceRows(ConstView<uint8_t> src, View<uint8_t> dst, int16_t* rowBuffer) {
  // Leaves room for a wrapped pixel at each end, so the buffer needs the width of src and two
  // pixels more.
  int16_t* row = rowBuffer + kChannels;
  for (int y = 0; y < dst.height; ++y) {
    FilterDown(src, 2 * y, row);
    std::copy_n(row + src.width - kChannels, kChannels, row - kChannels);
    std::copy_n(row, kChannels, row + src.width);
    FilterAcross<kChannels>(row, dst.row(y), dst.width / kChannels);
  }
}

ZEPH_VECTORISED void ReduceBoxRows(ConstView<uint8_t> src, View<uint8_t> dst, uint16_t* rowBuffer) {
  uint16_t* __restrict columns = rowBuffer + 2;
  auto* __restrict means = reinterpret_cast<uint8_t*>(columns + src.width + 2);
  for (int y = 0; y < dst.height; ++y) {
    // Row -1 is mirrored to row 1.
    const uint8_t *above = src.row(std::abs(2 * y - 1)), *middle = src.row(2 * y), *below = src.row(2 * y + 1);
    for (int x = 0; x < src.width; ++x) columns[x] = above[x] + middle[x] + below[x];
    std::copy_n(columns + 2, 2, columns - 2);
    // These zeros reach only the mean of the last pair, which has an odd index and is dropped
    // below.
    std::fill_n(columns + src.width, 2, 0);
    for (int x = 0; x < src.width; ++x) {
      const int16_t sum = columns[x - 2] + columns[x] + columns[x + 2];
      // 3640 / 32768 approximates 1 / 9, and the added 1 rounds: a sum of 900 gives 199, then 200
      // >> 1 = 100.
      means[x] = static_cast<int16_t>(((sum * 3640 >> 14) + 1) >> 1);
    }
    uint8_t* __restrict out = dst.row(y);
    for (int x = 0; x < dst.width / 2; ++x) {
      // Of the two pairs loaded, the low half is the first, so the even pairs are kept.
      Word_Store(out + 2 * x, static_cast<uint16_t>(Word_Load<uint32_t>(means + 4 * x)));
    }
  }
}

}  // namespace

void Fusion_PyrDown4Tap(ConstView<uint8_t> src, View<uint8_t> dst, int channels, uint16_t* rowBuffer) {
  auto* signedRow = reinterpret_cast<int16_t*>(rowBuffer);
  channels == 1 ? ReduceRows<1>(src, dst, signedRow) : ReduceRows<2>(src, dst, signedRow);
}

void Fusion_PyrDownBox3UV(ConstView<uint8_t> src, View<uint8_t> dst, uint16_t* rowBuffer) {
  ReduceBoxRows(src, dst, rowBuffer);
}

void Fusion_PyrDownFrame(const MergeImage& src, const MergeImage& dst, int level, const MergeChromaMode& mode,
                         const MergeImage& spare, uint16_t* rowBuffer) {
  const bool boxChroma = src.interleaved && level == 1 && mode.halfResolution;
  for (int plane = 0; plane < (boxChroma ? 1 : src.planeCount()); ++plane) {
    Fusion_PyrDown4Tap(src.planes[plane], dst.planes[plane], src.channels(plane), rowBuffer);
  }
  if (!boxChroma) return;

  const bool median = mode.medianSize == 3 || mode.medianSize == 5;
  Fusion_PyrDownBox3UV(src.planes[1], (median ? spare : dst).planes[1], rowBuffer);
  if (mode.medianSize == 3) Fusion_MedianCross3UV(spare.planes[1], dst.planes[1], rowBuffer);
  if (mode.medianSize == 5) Fusion_MedianCross5UV(spare.planes[1], dst.planes[1], rowBuffer);
}

}  // namespace zeph
