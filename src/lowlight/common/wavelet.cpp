/*
 * Builds low-pass pyramids by filtering and halving, and enlarges them again with the same taps in
 * reverse order. Each step works on bands of rows: a vertical pass over neighbouring source rows
 * fills a scratch line, the line's ends are mirrored, and a horizontal pass produces the output
 * row. Reduction goes from fine to coarse, each level reading the one before. Reconstruction goes
 * from coarse to fine and overwrites the levels, so only the coarsest level's content shapes the
 * result.
 */
#include "lowlight/common/wavelet.h"

#include "base/border.h"
#include "base/vectorised.h"
#include "lowlight/common/band_scratch.h"

namespace zeph {
namespace {

// The coefficients -0.129409522, 0.224143863, 0.836516321 and 0.482962906 in 1/1024. Their sum is the root of 2.
using Taps = std::array<int32_t, 4>;
constexpr int kTapBits = 10;
constexpr Taps kAnalysis{-132, 229, 857, 494};
constexpr Taps kSynthesis{494, 857, 229, -132};
// Sums to 1024, so that a constant passes through the 8-bit path unchanged.
constexpr Taps kUnitGainAnalysis{-93, 162, 605, 350};

/// The first fixed-point level keeps 10 bits that the last enlargement drops.
constexpr int kFirstLevelShift = 5;
// Removes the 10 bits of the taps and the 10 that the first level kept. A constant c stands at
// about 2048 c in level 0 and at 1448 c after the vertical pass; the taps of one phase sum to
// about 724, and 1448 c * 724 >> 20 is about c.
constexpr int kLastLevelShift = 20;

/// Unsigned, so that the sums of too deep a pyramid wrap.
constexpr uint32_t Product(int32_t tap, int32_t sample) {
  // The low 32 bits of the product are the same as for signed operands, so negative taps come out
  // right when the sum is cast back.
  return static_cast<uint32_t>(tap) * static_cast<uint32_t>(sample);
}

template <typename Out>
Out Analyse(int32_t a, int32_t b, int32_t c, int32_t d, int shift) {
  constexpr Taps kTaps = std::is_same_v<Out, uint8_t> ? kUnitGainAnalysis : kAnalysis;
  const uint32_t sum = Product(kTaps[0], a) + Product(kTaps[1], b) + Product(kTaps[2], c) + Product(kTaps[3], d);
  return SaturateCast<Out>(static_cast<int32_t>(sum) >> shift);
}

// An even position takes taps 0 and 2, an odd one taps 1 and 3. These are the weights that the
// analysis gave this position in the two coarse values.
int32_t Synthesise(int phase, int32_t earlier, int32_t later, int shift) {
  return static_cast<int32_t>(Product(kSynthesis[phase], earlier) + Product(kSynthesis[phase + 2], later)) >> shift;
}

/// Fills one value before and two after the row.
template <typename T>
void MirrorEnds(T* row, int width) {
  for (const int x : {-1, width, width + 1}) row[x] = row[Border_Reflect101(x, width)];
}
constexpr int kMirroredValues = 3;

template <typename In, typename Out>
ZEPH_VECTORISED void ReduceRows(ConstView<In> src, View<Out> dst, int shift, RowRange rows, Out* scratch) {
  Out* line = scratch + 1;
  for (int y = rows.begin; y < rows.end; ++y) {
    const auto tapRow = [&](int offset) { return src.row(Border_Reflect101(2 * y + offset, src.height)); };
    const In *a = tapRow(-1), *b = tapRow(0), *c = tapRow(1), *d = tapRow(2);
    for (int x = 0; x < src.width; ++x) line[x] = Analyse<Out>(a[x], b[x], c[x], d[x], shift);
    MirrorEnds(line, src.width);
    Out* __restrict out = dst.row(y);
    for (int x = 0; x < dst.width; ++x) {
      // Reaches index 2x + 2, which is why two values are mirrored after the row: a width of 5
      // gives 3 outputs, and the last one reads index 6. The size check in Reduce keeps it from
      // going further.
      out[x] = Analyse<Out>(line[2 * x - 1], line[2 * x], line[2 * x + 1], line[2 * x + 2], shift);
    }
  }
}

template <typename In, typename Out>
Result Reduce(MemMgr* memory, TaskPool* pool, ConstView<In> src, View<Out> dst, int shift) {
  if (dst.empty()) return POK;
  if (src.empty() || dst.width > (src.width + 1) / 2 || dst.height > (src.height + 1) / 2) return PERR_INVALID_ARG;
  return LowLight_RunBandsWithScratch<Out>(
      memory, pool, dst.height, src.width + kMirroredValues,
      [&](RowRange rows, Out* scratch) { ReduceRows(src, dst, shift, rows, scratch); });
}

template <typename T>
Result BuildPyramid(MemMgr* memory, TaskPool* pool, ConstView<uint8_t> src, std::span<const View<T>> levels,
                    int firstShift) {
  if (levels.empty()) return POK;
  RETURN_IF_FAILED(Reduce(memory, pool, src, levels[0], firstShift));
  for (size_t level = 1; level < levels.size(); ++level) {
    RETURN_IF_FAILED(Reduce<T>(memory, pool, levels[level - 1], levels[level], kTapBits));
  }
  return POK;
}

/// Row `y` of the doubled level: 2 * src.width values.
ZEPH_VECTORISED void DoubleRow(ConstView<int32_t> src, int y, int shift, int32_t* __restrict scratch,
                               int32_t* __restrict out) {
  int32_t* line = scratch + 1;
  const int phase = y & 1;
  // Row 6 blends rows 2 and 3 of the level, and row 7 blends rows 3 and 4.
  const int32_t* earlier = src.row(Border_Reflect101(y / 2 + phase - 1, src.height));
  const int32_t* later = src.row(Border_Reflect101(y / 2 + phase, src.height));
  for (int x = 0; x < src.width; ++x) line[x] = Synthesise(phase, earlier[x], later[x], kTapBits);
  MirrorEnds(line, src.width);
  for (int x = 0; x < src.width; ++x) {
    out[2 * x] = Synthesise(0, line[x - 1], line[x], shift);
    out[2 * x + 1] = Synthesise(1, line[x], line[x + 1], shift);
  }
}

void Deliver(const int32_t* values, int32_t* out, int width) { std::copy_n(values, width, out); }

ZEPH_VECTORISED void Deliver(const int32_t* __restrict values, uint8_t* __restrict luma, int width) {
  for (int x = 0; x < width; ++x) luma[x] = SaturateCast<uint8_t>(luma[x] - values[x]);
}

template <typename Out>
Result Enlarge(MemMgr* memory, TaskPool* pool, ConstView<int32_t> src, View<Out> dst, int shift) {
  if (dst.empty()) return POK;
  if (src.empty()) return PERR_INVALID_ARG;
  // The scratch holds a doubled row, padded to the destination's width if that is larger, and
  // after it the mirrored line of src.width + 3 values. The two parts must not overlap, since
  // DoubleRow declares both __restrict.
  const int doubledWidth = 2 * src.width, rowLength = std::max(doubledWidth, dst.width);
  return LowLight_RunBandsWithScratch<int32_t>(
      memory, pool, dst.height, rowLength + src.width + kMirroredValues, [&](RowRange rows, int32_t* doubled) {
        for (int y = rows.begin; y < rows.end; ++y) {
          DoubleRow(src, std::min(y, 2 * src.height - 1), shift, doubled + rowLength, doubled);
          std::fill(doubled + doubledWidth, doubled + rowLength, doubled[doubledWidth - 1]);
          Deliver(doubled, dst.row(y), dst.width);
        }
      });
}

template <typename Out>
Result Reconstruct(MemMgr* memory, TaskPool* pool, std::span<const View<int32_t>> levels, View<Out> dst) {
  if (levels.empty()) return POK;
  for (size_t level = levels.size() - 1; level > 0; --level) {
    RETURN_IF_FAILED(Enlarge(memory, pool, levels[level], levels[level - 1], kTapBits));
  }
  return Enlarge(memory, pool, levels[0], dst, kLastLevelShift);
}

}  // namespace

Result LowLight_BuildD4Pyramid(MemMgr* memory, TaskPool* pool, ConstView<uint8_t> src,
                               std::span<const View<uint8_t>> levels) {
  return BuildPyramid(memory, pool, src, levels, kTapBits);
}

Result LowLight_D4Decompose(MemMgr* memory, TaskPool* pool, ConstView<uint8_t> src,
                            std::span<const View<int32_t>> levels) {
  // Both passes shift by 5 instead of 10. With taps that sum to 1448 the gain is 1448 * 1448 /
  // 1024, about 2048.
  return BuildPyramid(memory, pool, src, levels, kFirstLevelShift);
}

Result LowLight_D4Reconstruct(MemMgr* memory, TaskPool* pool, std::span<const View<int32_t>> levels,
                              View<int32_t> dst) {
  return Reconstruct(memory, pool, levels, dst);
}

Result LowLight_D4Reconstruct(MemMgr* memory, TaskPool* pool, std::span<const View<int32_t>> levels,
                              View<uint8_t> luma) {
  return Reconstruct(memory, pool, levels, luma);
}

}  // namespace zeph
