/*
 * Smooths, thresholds and measures 8-bit planes. The box filter and the threshold work on whole
 * planes in row bands, with row kernels that touch no shared state. The robust range counts a
 * region's values into a histogram first and then walks it from both ends.
 */
#include "stereo/prepare/plane_ops.h"

#include <numeric>

#include "base/border.h"
#include "base/vectorised.h"
#include "stereo/region/histogram.h"

namespace zeph {
namespace {

/// `columnSums` has width + 2 elements.
ZEPH_VECTORISED void BoxFilterRow(const uint8_t* above, const uint8_t* centre, const uint8_t* below,
                                  uint16_t* __restrict columnSums, uint8_t* __restrict out, int width) {
  // Vertical sums sit one element to the right, leaving room for a mirrored column at either end.
  for (int x = 0; x < width; ++x) columnSums[x + 1] = above[x] + centre[x] + below[x];
  // Column -1 mirrors column 1, and column width mirrors column width - 2. This needs a width of
  // at least 2.
  columnSums[0] = columnSums[2];
  columnSums[width + 1] = columnSums[width - 1];
  for (int x = 0; x < width; ++x) {
    // Adding 4 rounds the division by 9 to nearest: a sum of 13 gives 1, and 14 gives 2. The
    // largest value, 9 * 255 + 4 = 2299, fits 16 bits.
    const uint16_t roundedSum = columnSums[x] + columnSums[x + 1] + columnSums[x + 2] + 4;
    out[x] = static_cast<uint8_t>(roundedSum / 9);
  }
}

ZEPH_VECTORISED void ThresholdRow(const uint8_t* src, uint8_t threshold, uint8_t* dst, int width) {
  for (int x = 0; x < width; ++x) dst[x] = src[x] <= threshold;
}

}  // namespace

Result Stereo_BoxFilter3x3(TaskPool* pool, ConstView<uint8_t> src, View<uint8_t> dst) {
  return RunBands(pool, 4, src.height, [&](RowRange band) -> Result {
    Buffer<uint16_t> columnSums;
    RETURN_IF_FAILED(columnSums.allocate(src.width + 2));
    for (int y = band.begin; y < band.end; ++y) {
      BoxFilterRow(src.row(Border_Reflect101(y - 1, src.height)), src.row(y),
                   src.row(Border_Reflect101(y + 1, src.height)), columnSums.data(), dst.row(y), src.width);
    }
    return POK;
  });
}

void Stereo_ThresholdMaskU8(TaskPool* pool, ConstView<uint8_t> src, View<uint8_t> dst, uint8_t threshold) {
  RunBands(pool, 4, src.height, [&](RowRange band) {
    for (int y = band.begin; y < band.end; ++y) ThresholdRow(src.row(y), threshold, dst.row(y), src.width);
  });
}

RobustRange Stereo_GetRobustRange(TaskPool* pool, const StereoRegion& region, ConstView<uint8_t> image, int permille) {
  const StereoHistogram counts = Stereo_CountBins(pool, region, image, [](uint8_t value) { return value; });
  // Bin 0 is left out of the total, as zeros do not count as values. Of 1000 nonzero pixels, 20
  // permille cuts 20 at either end.
  const int64_t cut = (std::accumulate(counts.begin() + 1, counts.end(), int64_t{0}) * permille + 500) / 1000;
  RobustRange range{1, 255};
  // Moves up until more than `cut` pixels are seen: with a cut of 20, 20 pixels of value 10 and
  // the next at 12, low becomes 12. Without nonzero pixels the walks end at 255 and 0, the
  // inverted range.
  for (int64_t seen = counts[1]; range.low < 255 && seen <= cut;) seen += counts[++range.low];
  for (int64_t seen = counts[255]; range.high > 0 && seen <= cut;) seen += counts[--range.high];
  return range;
}

}  // namespace zeph
