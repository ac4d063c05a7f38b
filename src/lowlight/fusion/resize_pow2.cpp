/*
 * Halves, quarters, doubles or quadruples a plane of 8-bit samples, working in bands of rows.
 * Reduction copies the picked samples straight across. Enlargement first widens source rows
 * horizontally into scratch memory, then blends two widened rows into a destination row, so both
 * directions go through the same rounded blend.
 */
#include "lowlight/fusion/resize_pow2.h"

#include "base/border.h"
#include "base/resize/row_pair_cache.h"
#include "base/vectorised.h"
#include "lowlight/common/band_scratch.h"

namespace zeph {
namespace {

bool HasRatio(Size large, Size small, int factor) {
  // Integer division lets a remainder through: 1081 against 540 still counts as factor 2, and the
  // callers below must cope with the odd column or row.
  return DivideOrZero(large.width, small.width) == factor && DivideOrZero(large.height, small.height) == factor;
}

template <int kFactor>
ZEPH_VECTORISED void PickSamples(const uint8_t* in, uint8_t* __restrict out, int width) {
  for (int x = 0; x < width; ++x) out[x] = in[x * kFactor];
}

template <int kFactor>
Result Reduce(TaskPool* pool, ConstView<uint8_t> src, View<uint8_t> dst) {
  if (!HasRatio(src.size(), dst.size(), kFactor)) return PERR_INVALID_ARG;
  return RunBands(pool, dst.height, [&](RowRange rows) {
    // The ratio check rounds down, so dst.height * kFactor is at most src.height and the row
    // picked here exists.
    for (int y = rows.begin; y < rows.end; ++y) PickSamples<kFactor>(src.row(y * kFactor), dst.row(y), dst.width);
  });
}

template <int kFactor>
uint8_t Blend(uint8_t from, uint8_t to, uint8_t phase) {
  // Adding kFactor / 2 rounds to nearest: from 10 to 13 at phase 1 of 4 gives (30 + 13 + 2) / 4 =
  // 11. The sum is at most 4 * 255 + 2 = 1022, well within 16 bits.
  return static_cast<uint16_t>((kFactor - phase) * from + phase * to + kFactor / 2) / kFactor;
}

template <int kFactor>
ZEPH_VECTORISED void WidenRow(const uint8_t* in, int srcWidth, uint8_t* __restrict out, int dstWidth) {
  const auto widen = [&](int x, int neighbour) {
    for (int phase = 0; phase < kFactor; ++phase)
      out[x * kFactor + phase] = Blend<kFactor>(in[x], in[neighbour], phase);
  };
  for (int x = 0; x < srcWidth - 1; ++x) widen(x, x + 1);
  widen(srcWidth - 1, Border_Reflect101(srcWidth, srcWidth));
  // With 5 source and 11 destination columns at factor 2, columns 0 to 9 are computed and column
  // 10 repeats column 9.
  std::fill(out + srcWidth * kFactor, out + dstWidth, out[srcWidth * kFactor - 1]);
}

template <int kFactor>
ZEPH_VECTORISED void BlendRows(const uint8_t* upper, const uint8_t* lower, uint8_t phase, uint8_t* __restrict out,
                               int width) {
  for (int x = 0; x < width; ++x) out[x] = Blend<kFactor>(upper[x], lower[x], phase);
}

template <int kFactor>
Result Enlarge(TaskPool* pool, ConstView<uint8_t> src, View<uint8_t> dst) {
  if (!HasRatio(dst.size(), src.size(), kFactor)) return PERR_INVALID_ARG;
  const auto widen = [&](int y, uint8_t* out) { WidenRow<kFactor>(src.row(y), src.width, out, dst.width); };
  const auto enlargeBand = [&](RowRange rows, uint8_t* scratch) {
    RowPairCache<uint8_t> wide(scratch, dst.width);
    for (int y = rows.begin; y < rows.end; ++y) {
      // Rows past the enlarged source stay on its last position: with 5 source rows at factor 2,
      // row 10 becomes position 9, which is upper row 4 at phase 1.
      const int position = std::min(y, src.height * kFactor - 1), upper = position / kFactor;
      wide.load(upper, Border_Reflect101(upper + 1, src.height), widen);
      BlendRows<kFactor>(wide.upper(), wide.lower(), position % kFactor, dst.row(y), dst.width);
    }
  };
  return LowLight_RunBandsWithScratch<uint8_t>(nullptr, pool, dst.height, 2 * dst.width, enlargeBand);
}

}  // namespace

Result Fusion_ResizePow2(TaskPool* pool, ConstView<uint8_t> src, View<uint8_t> dst, int upShift, int downShift) {
  if (upShift == 0 && downShift == 1) return Reduce<2>(pool, src, dst);
  if (upShift == 0 && downShift == 2) return Reduce<4>(pool, src, dst);
  if (upShift == 1 && downShift == 0) return Enlarge<2>(pool, src, dst);
  if (upShift == 2 && downShift == 0) return Enlarge<4>(pool, src, dst);
  return PERR_UNSUPPORTED;
}

}  // namespace zeph
