/*
 * Builds a mask that is low where the image is both flat and dark. The luma is reduced to quarter
 * size, and the mean and variance of a window around each pixel are looked up in two response
 * tables, whose results are combined into the mask value. The outcome is smoothed and enlarged to
 * full size. The tables are built once, before the bands start, and the bands only read them.
 */
#include "lowlight/fusion/detail_mask.h"

#include "lowlight/common/images.h"
#include "lowlight/fusion/box_filter.h"
#include "lowlight/fusion/resize_pow2.h"

namespace zeph {
namespace {

constexpr int kQuarterShift = 2;
constexpr int kUnitBits = 10, kUnit = 1 << kUnitBits;
constexpr int kUsualRadius = 15;
constexpr int kSmoothingRadius = 5;  ///< in quarter-size pixels

/// Where the two responses change: in squared grey levels, and in grey levels.
constexpr RowRange kTextureRamp{8, 24};
constexpr RowRange kDarknessRamp{24, 48};

/// Both in Q10.
struct Responses {
  std::array<int32_t, 256> textureOfVariance;
  std::array<int32_t, 256> darknessOfMean;
};

// The darkness falls linearly from kUnit at a mean of 24 to 0 at 48; a mean of 36 gives 24 * 1024
// / 48 by halves, that is (48 - 36) * 1024 / 24 = 512. Variances below 8 count as no texture, and
// a strength of 0 turns the ramp into a plain step at 8.
Responses BuildResponses(int strength) {
  Responses responses;
  for (int index = 0; index < 256; ++index) {
    const int step = index - kTextureRamp.begin;
    const int ramp = kUnit - ((strength * (4 - 4 * step * step)) >> kUnitBits);
    responses.textureOfVariance[index] = step < 0 ? 0 : index < kTextureRamp.end ? ramp : kUnit;
    responses.darknessOfMean[index] = Clamp((kDarknessRamp.end - index) * kUnit / kDarknessRamp.size(), 0, kUnit);
  }
  return responses;
}

Result Fusion_DetailMaskRows(MemMgr* memory, ConstView<uint8_t> src, View<uint8_t> dst, int radius,
                             const Responses& responses, RowRange rows) {
  constexpr int kVarianceBits = 30;
  const int64_t area = (2 * radius + 1) * (2 * radius + 1);
  // The variance is (area * sum of squares - squared sum) / area², with the division replaced by a
  // multiplication and a shift. For a radius of 3 the area is 49 and the scale 2^30 / 2401 =
  // 447206, rounded down.
  const int64_t varianceScale = (int64_t{1} << kVarianceBits) / (area * area), meanScale = BoxMean_Reciprocal(radius);
  // These sums belong to one band and are carried from row to row, so the rows must be visited in
  // rising order. The flag passed below marks the band's first row, before which it has no sums.
  BoxSum<uint32_t> sumBox, squareBox;
  RETURN_IF_FAILED(sumBox.allocate(src.width, radius, memory));
  RETURN_IF_FAILED(squareBox.allocate(src.width, radius, memory));
  const auto values = [&](int y) { return src.row(y); };
  const auto squared = [&](int y) { return RowProduct{src.row(y), src.row(y)}; };

  for (int y = rows.begin; y < rows.end; ++y) {
    const uint32_t* sums = BoxSum_Advance(sumBox, y, y == rows.begin, src.height, values);
    const uint32_t* squares = BoxSum_Advance(squareBox, y, y == rows.begin, src.height, squared);
    uint8_t* __restrict out = dst.row(y);
    for (int x = 0; x < src.width; ++x) {
      const int64_t sum = sums[x], variance = ((area * squares[x] - sum * sum) * varianceScale) >> kVarianceBits;
      const int flatness = kUnit - responses.textureOfVariance[SaturateCast<uint8_t>(variance)];
      const int darkness = responses.darknessOfMean[(sum * meanScale) >> kBoxMeanBits];
      // Only flat and dark together lower the mask. No texture at a mean of 36 gives 1024 * 512 >>
      // 10 = 512, and (1024 - 512) >> 2 = 128. A darkness of 0 leaves 1024 >> 2 = 256, which has
      // to saturate to 255.
      out[x] = SaturateCast<uint8_t>((kUnit - ((flatness * darkness) >> kUnitBits)) >> (kUnitBits - 8));
    }
  }
  return POK;
}

}  // namespace

Result Fusion_DetailMask(MemMgr* memory, TaskPool* pool, ConstView<uint8_t> luma, View<uint8_t> mask, int radius,
                         int strength) {
  const Size size{luma.width >> kQuarterShift, luma.height >> kQuarterShift};
  Plane<uint8_t> quarter, detail;
  RETURN_IF_FAILED(quarter.allocate(size, memory));
  RETURN_IF_FAILED(detail.allocate(size, memory));
  RETURN_IF_FAILED(Fusion_ResizePow2(pool, luma, quarter, 0, kQuarterShift));
  const Responses responses = BuildResponses(strength);
  RETURN_IF_FAILED(RunBands(pool, size.height, [&](RowRange rows) {
    return Fusion_DetailMaskRows(memory, quarter, detail, radius >> kQuarterShift, responses, rows);
  }));
  // `quarter` is reused as the destination. Its reduced luma is no longer needed, because the
  // bands that read it have finished.
  RETURN_IF_FAILED(Fusion_BoxFilter(memory, pool, detail, quarter, kSmoothingRadius));
  return Fusion_ResizePow2(pool, quarter, mask, kQuarterShift, 0);
}

Result Fusion_StoreDetailMask(MemMgr* memory, TaskPool* pool, const PlaneImage& reference, OwnedImage& mask) {
  // A mask of the right size is written over in place, which spares an allocation when runs share
  // a size.
  if (mask.empty() || PlaneImage_Size(mask) != PlaneImage_Size(reference)) {
    RETURN_IF_FAILED(LowLight_AllocImage(memory, reference.i32Width, reference.i32Height, PIXEL_GRAY, mask));
  }
  return Fusion_DetailMask(memory, pool, PlaneImage_Plane(reference, 0), PlaneImage_Plane(mask, 0), kUsualRadius,
                           kUnit);
}

}  // namespace zeph
