/*
 * Smooths a luma plane with a median, box-filters the result and adds detail back row by row. The
 * median plane is complete before the second pass starts, because the box filter of one band also
 * reads median rows of its neighbours. Within a band, `dst` first holds the box mean and is then
 * overwritten in place.
 */
#include "lowlight/fusion/post_filter.h"

#include "base/vectorised.h"
#include "lowlight/common/band_scratch.h"
#include "lowlight/common/detail_gain.h"
#include "lowlight/fusion/box_filter.h"

namespace zeph {
namespace {

ZEPH_VECTORISED void MedianOfThree(const uint8_t* a, const uint8_t* b, const uint8_t* c, uint8_t* __restrict out,
                                   int count) {
  for (int x = 0; x < count; ++x) {
    // Clamping the third value between the other two gives the median without a sort: 9, 4 and 7
    // have the bounds 4 and 9, so 7 stays.
    const uint8_t low = a[x] < b[x] ? a[x] : b[x], high = a[x] < b[x] ? b[x] : a[x];
    out[x] = Clamp(c[x], low, high);
  }
}

void Fusion_MedianRows(ConstView<uint8_t> src, View<uint8_t> dst, RowRange rows, uint8_t* middles) {
  const auto row = [&](int y) { return src.row(Border_Replicate(y, src.height)); };
  for (int y = rows.begin; y < rows.end; ++y) {
    MedianOfThree(row(y - 1), row(y), row(y + 1), middles, src.width);
    MedianOfThree(middles, middles + 1, middles + 2, dst.row(y) + 1, src.width - 2);
    for (const int x : {0, src.width - 1}) dst.at(x, y) = middles[x];
  }
}

}  // namespace

Result Fusion_Median3x3(TaskPool* pool, ConstView<uint8_t> src, View<uint8_t> dst) {
  if (src.empty()) return PERR_INVALID_ARG;
  return LowLight_RunBandsWithScratch<uint8_t>(nullptr, pool, src.height, src.width, [&](RowRange rows, uint8_t* row) {
    Fusion_MedianRows(src, dst, rows, row);
  });
}

Result Fusion_PostFilter(MemMgr* memory, TaskPool* pool, ConstView<uint8_t> src, View<uint8_t> dst, int gainBase,
                         int sigma, int cap) {
  // The box mean lands in `dst` before the same rows of `src` are read, so the two must differ.
  if (!dst.data || dst.data == src.data) return PERR_UNSUPPORTED;
  Plane<uint8_t> median;
  RETURN_IF_FAILED(median.allocate(src.size(), memory));
  RETURN_IF_FAILED(Fusion_Median3x3(pool, src, median));
  // A base of 96 becomes 128; the division truncates, so 100 gives 133.
  const LowLightDetailGains gains = LowLight_BuildDetailGains(4 * gainBase / 3, sigma, cap);
  return RunBands(pool, src.height, [&](RowRange rows) -> Result {
    RETURN_IF_FAILED(Fusion_BoxFilterBand(memory, median, dst, sigma / 3, rows));
    for (int y = rows.begin; y < rows.end; ++y) {
      LowLight_AddDetailRow(gains, src.row(y), median.row(y), dst.row(y), nullptr, dst.row(y), src.width);
    }
    return POK;
  });
}

}  // namespace zeph
