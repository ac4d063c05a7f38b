/*
 * Computes horizontal Sobel gradients, either clipped into bytes or as plain 16-bit values, and
 * box means of 16-bit planes. Both gradient functions share one row kernel and differ in the
 * functor that stores a value. Rows are computed independently of each other, so bands can run in
 * parallel; the box mean instead keeps running sums, which belong to one band.
 */
#include "stereo/prepare/gradients.h"

#include "base/box_sum.h"
#include "base/vectorised.h"

namespace zeph {
namespace {

/// out = store(gradient) within the span's inner columns, and store(0) in the rest of the row.
template <typename T, typename Store>
ZEPH_VECTORISED void SobelRow(ConstView<uint8_t> src, int y, PixelSpan span, T* __restrict out, Store store) {
  const uint8_t *above = src.row(Border_Reflect101(y - 1, src.height)), *centre = src.row(y),
                *below = src.row(Border_Reflect101(y + 1, src.height));
  // The kernel reads x - 1 and x + 1, so the first and last column are cut off even if the span
  // includes them.
  const PixelSpan inner = PixelSpan_Make(std::max<int>(span.first, 1), std::min<int>(span.end, src.width - 1));
  Stereo_FillOutside(out, src.width, inner, store(0));
  for (int x = inner.first; x < inner.end; ++x) {
    out[x] = store(above[x + 1] - above[x - 1] + 2 * (centre[x + 1] - centre[x - 1]) + below[x + 1] - below[x - 1]);
  }
}

}  // namespace

void Stereo_PrefilterXSobelRangeRows(TaskPool* pool, ConstView<uint8_t> src, View<uint8_t> dst, RowRangeList srcRanges,
                                     IndexMap rowMap, int clip) {
  const StereoRegion source{src.size(), srcRanges};
  // Maps to 0..2 clip with flat at clip: for clip 31, -40 gives 0, 0 gives 31 and 100 gives 62.
  // The result fits a byte only while clip is at most 127.
  const auto clipped = [clip](int16_t gradient) { return static_cast<uint8_t>(Clamp(gradient, -clip, clip) + clip); };
  RunBands(pool, dst.height, [&](RowRange rows) {
    for (int y = rows.begin; y < rows.end; ++y) {
      // The span is looked up by source row, not by y, because the ranges describe the source
      // image.
      const int srcRow = rowMap.empty() ? y : rowMap[y];
      SobelRow(src, srcRow, source.row(srcRow), dst.row(y), clipped);
    }
  });
}

void Stereo_SobelXS16(TaskPool* pool, ConstView<uint8_t> src, View<int16_t> dst) {
  Stereo_ForEachRow(pool, {src.size()}, [&](int y, PixelSpan span) {
    SobelRow(src, y, span, dst.row(y), [](int16_t gradient) { return gradient; });
  });
}

Result Stereo_BoxMeanS16(TaskPool* pool, ConstView<int16_t> src, View<int16_t> dst, int radius) {
  constexpr int kBias = 32768;  // the running sums take unsigned samples
  Plane<uint16_t> biased;
  RETURN_IF_FAILED(biased.allocate(src.size()));
  for (int y = 0; y < src.height; ++y) {
    std::transform(src.row(y), src.row(y) + src.width, biased.row(y), [](int value) { return value + kBias; });
  }
  const int area = (2 * radius + 1) * (2 * radius + 1);
  return RunBands(pool, src.height, [&](RowRange rows) -> Result {
    BoxSum<uint32_t> box;
    RETURN_IF_FAILED(box.allocate(src.width, radius));
    for (int y = rows.begin; y < rows.end; ++y) {
      const uint32_t* sums =
          BoxSum_Advance(box, y, y == rows.begin, src.height, [&](int row) { return biased.row(row); });
      // The bias is taken off in unsigned arithmetic, where wrapping is harmless, and the cast
      // restores the sign. With radius 1 and nine samples of -2 the sum is 294894; less 294912 it
      // becomes -18, and the mean is -2.
      for (int x = 0; x < src.width; ++x) dst.at(x, y) = static_cast<int32_t>(sums[x] - uint32_t{kBias} * area) / area;
    }
    return POK;
  });
}

}  // namespace zeph
