/*
 * Shrinks planes by 2 or 4 with separable smoothing. Both public functions go through Reduce,
 * which checks the sizes and gives each band a scratch row. For each output row a kernel first
 * sums the source rows vertically, then pads the sums on both sides, and last filters across them
 * at the kept columns only.
 */
#include "lowlight/common/pyr_down.h"

#include "base/border.h"
#include "base/vectorised.h"
#include "lowlight/common/band_scratch.h"

namespace zeph {
namespace {

/// Values on each side of a row of column sums.
constexpr int kPadding = 2;

/// The views count bytes.
ZEPH_VECTORISED void HalvePairRows(ConstView<uint8_t> src, View<uint8_t> dst, RowRange rows, uint16_t* scratch) {
  uint16_t* __restrict sums = scratch + kPadding;
  for (int y = rows.begin; y < rows.end; ++y) {
    // Mirroring turns row -1 into row 1, and a row just past the end into the last but one.
    const auto tapRow = [&](int offset) { return src.row(Border_Reflect101(2 * y + offset, src.height)); };
    const uint8_t *above = tapRow(-1), *centre = tapRow(0), *below = tapRow(1);
    for (int x = 0; x < src.width; ++x) sums[x] = above[x] + 2 * centre[x] + below[x];
    // Whole pairs are repeated, so that each channel is padded with its own values.
    std::copy_n(sums, 2, sums - 2);
    std::copy_n(sums + src.width - 2, 2, sums + src.width);

    // Neighbours of the same channel lie two values apart. The weights of both passes add up to
    // 16, hence the 8 for rounding and the shift by 4.
    const auto smooth = [&](int x) { return static_cast<uint16_t>(sums[x - 2] + 2 * sums[x] + sums[x + 2] + 8) >> 4; };
    uint8_t* __restrict out = dst.row(y);
    for (int pair = 0; pair < dst.width / 2; ++pair) {
      out[2 * pair] = smooth(4 * pair);
      out[2 * pair + 1] = smooth(4 * pair + 1);
    }
  }
}

// The weights add up to 16, so two passes over 8-bit samples reach at most 255 * 256 = 65280,
// which still fits 16 bits.
constexpr uint16_t Binomial5(int a, int b, int c, int d, int e) { return a + e + 4 * (b + d) + 6 * c; }

ZEPH_VECTORISED void QuarterRows(ConstView<uint8_t> src, View<uint8_t> dst, RowRange rows, uint16_t* scratch) {
  uint16_t* __restrict sums = scratch + kPadding;
  for (int y = rows.begin; y < rows.end; ++y) {
    const auto tapRow = [&](int offset) { return src.row(Border_Reflect101(4 * y + offset, src.height)); };
    const uint8_t *a = tapRow(-2), *b = tapRow(-1), *c = tapRow(0), *d = tapRow(1), *e = tapRow(2);
    for (int x = 0; x < src.width; ++x) sums[x] = Binomial5(a[x], b[x], c[x], d[x], e[x]);
    // Only sums that are already complete are read: -2 and -1 take columns 2 and 1, and the two
    // past the end take width - 2 and width - 3.
    for (const int x : {-2, -1, src.width, src.width + 1}) sums[x] = sums[Border_Reflect101(x, src.width)];

    uint8_t* __restrict out = dst.row(y);
    for (int x = 0; x < dst.width; ++x) {
      const uint16_t* centre = sums + 4 * x;
      out[x] = (Binomial5(centre[-2], centre[-1], centre[0], centre[1], centre[2]) + 128) >> 8;
    }
  }
}

using BandKernel = void (*)(ConstView<uint8_t> src, View<uint8_t> dst, RowRange rows, uint16_t* scratch);

// Sizes are compared in pixels of T, but the kernels get byte views, so the scratch row is
// measured in bytes of a source row plus padding.
template <typename T>
Result Reduce(MemMgr* memory, TaskPool* pool, ConstView<T> src, View<T> dst, int factor, BandKernel kernel) {
  // An empty destination succeeds even when the source is empty too.
  if (dst.empty()) return POK;
  // Rounding up keeps every centre tap inside the source: 10 columns reduced by 4 give at most 3,
  // centred on 0, 4 and 8.
  if (src.empty() || dst.width > DivideRoundingUp(src.width, factor) ||
      dst.height > DivideRoundingUp(src.height, factor)) {
    return PERR_INVALID_ARG;
  }
  const ConstView<uint8_t> srcBytes = src.template as<uint8_t>();
  return LowLight_RunBandsWithScratch<uint16_t>(
      memory, pool, dst.height, srcBytes.width + 2 * kPadding,
      [&](RowRange rows, uint16_t* scratch) { kernel(srcBytes, dst.template as<uint8_t>(), rows, scratch); });
}

}  // namespace

Result LowLight_PyrDownWide(MemMgr* memory, TaskPool* pool, ConstView<Pixel2> src, View<Pixel2> dst) {
  return Reduce(memory, pool, src, dst, 2, HalvePairRows);
}

Result LowLight_PyrDownQuarter(MemMgr* memory, TaskPool* pool, ConstView<uint8_t> src, View<uint8_t> dst) {
  return Reduce(memory, pool, src, dst, 4, QuarterRows);
}

}  // namespace zeph
