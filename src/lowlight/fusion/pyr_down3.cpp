/*
 * Halves a plane in bands, by summing three source rows into a scratch row of 16-bit sums and then
 * weighting every second position of that row with its two neighbours.
 */
#include "lowlight/fusion/pyr_down3.h"

#include "base/border.h"
#include "base/vectorised.h"
#include "lowlight/common/band_scratch.h"

namespace zeph {
namespace {

ZEPH_VECTORISED void Fusion_PyrDown3Rows(ConstView<uint8_t> src, View<uint8_t> dst, RowRange rows, uint16_t* scratch) {
  // Starts one entry in, so that `sums[-1]` and `sums[src.width]` exist for the mirrored borders.
  uint16_t* __restrict sums = scratch + 1;
  for (int y = rows.begin; y < rows.end; ++y) {
    const auto tapRow = [&](int offset) { return src.row(Border_Reflect101(2 * y + offset, src.height)); };
    const uint8_t *above = tapRow(-1), *centre = tapRow(0), *below = tapRow(1);
    for (int x = 0; x < src.width; ++x) sums[x] = above[x] + 2 * centre[x] + below[x];
    for (const int x : {-1, src.width}) sums[x] = sums[Border_Reflect101(x, src.width)];

    uint8_t* __restrict out = dst.row(y);
    for (int x = 0; x < dst.width; ++x) {
      // The weights add up to 16: an all-255 area gives 16 * 255 + 8 = 4088, which shifts down to
      // 255.
      out[x] = static_cast<uint16_t>(sums[2 * x - 1] + 2 * sums[2 * x] + sums[2 * x + 1] + 8) >> 4;
    }
  }
}

}  // namespace

Result Fusion_PyrDown3(MemMgr* memory, TaskPool* pool, ConstView<uint8_t> src, View<uint8_t> dst) {
  // A source width of 5 allows 3 outputs, the last of which reads up to the mirrored `sums[5]`; a
  // wider `dst` would read past it.
  if (src.empty() || dst.empty() || dst.width > (src.width + 1) / 2 || dst.height > (src.height + 1) / 2) {
    return PERR_INVALID_ARG;
  }
  return LowLight_RunBandsWithScratch<uint16_t>(
      memory, pool, dst.height, src.width + 2,
      [&](RowRange rows, uint16_t* scratch) { Fusion_PyrDown3Rows(src, dst, rows, scratch); });
}

}  // namespace zeph
