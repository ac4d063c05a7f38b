/*
 * Sorts bright regions by their area and by the aspect and fill of their bounding box. A plane is
 * thresholded to 0 and 255, in most cases closed by a dilation and an erosion so that fragments
 * are measured as one region, and KeepRegions then rewrites each region to the mark or to 0. The
 * two filters use such masks to change the highlight weights in place, while the gate is the
 * marked mask itself.
 */
#include "bokeh/spots/spot_regions.h"

#include "base/numeric.h"
#include "engine/image/flood_fill.h"
#include "engine/image/mask_ops.h"
#include "engine/image/morphology.h"
#include "engine/image/pointwise.h"

namespace zeph {
namespace {

constexpr float kGateMaxAspect = 5.0f;
constexpr float kSpotMaxAspect = 3.0f;
constexpr double kArtAreaFraction = 0.00018;
constexpr float kArtMinFill = 0.45f;
// Gives a gain of at most 2 in Vozirev_SpotGain, (20 * 4 * 90 + 4335) / 5100, and the largest blur
// of 127 times 2 is 254, just short of the 256 that makes a stamp.
constexpr uint8_t kArtDimWeight = 4;
constexpr int kLeastCountedArea = 10;

struct RegionShape {
  int area;
  float aspect;  ///< of the bounding box, at least 1
  float fill;    ///< the region's share of it
};

RegionShape ShapeOf(const FloodFillStats& region) {
  // The bounds are inclusive, so a single pixel has a box of 1 by 1 and neither division meets a
  // zero.
  const auto width = static_cast<float>(region.xmax - region.xmin + 1);
  const auto height = static_cast<float>(region.ymax - region.ymin + 1);
  return {region.area, std::max(width, height) / std::min(width, height),
          static_cast<float>(region.area) / (width * height)};
}

/// Small discs are coarse, and may fill a little less of their box.
bool IsWellFilled(const RegionShape& shape) {
  // At 95 pixels the allowance is 5 >> 1 = 2, which lowers the limit from 0.51 to 0.49. From 92
  // pixels down it stays at 4, for a limit of 0.47.
  const int allowance = shape.area <= 100 ? std::min((100 - shape.area) >> 1, 4) : 0;
  return shape.fill >= static_cast<float>(allowance) * -0.009999998f + 0.51f;
}

int AreaLimit(Size size, float fraction) {
  return SaturateCast<int>(static_cast<float>(int64_t{size.width} * size.height) * fraction);
}

/// Marks the regions of 255 whose shape `keep` accepts, and clears the others.
template <typename Keep>
Result KeepRegions(View<uint8_t> mask, const Keep& keep) {
  // Regions are sought at 255 only, so the mask has to hold 0 and 255 on entry.
  return ImgPlane_ForEachRegion(mask, 255, kSpotRegionMark, 4, [&](const FloodFillStats& region, Point) {
    return keep(ShapeOf(region)) ? kSpotRegionMark : 0;
  });
}

Result Vozirev_KeepSizedSpotRegions(View<uint8_t> mask, int minArea, int maxArea) {
  return KeepRegions(mask, [=](const RegionShape& shape) {
    return shape.area >= minArea && shape.area < maxArea && shape.aspect <= kSpotMaxAspect && IsWellFilled(shape);
  });
}

Result Vozirev_KeepSpotRegions(View<uint8_t> mask, int maxArea, float maxAspect, float minFill) {
  return KeepRegions(mask, [=](const RegionShape& shape) {
    return shape.area < maxArea && shape.aspect <= maxAspect && shape.fill >= minFill;
  });
}

void Vozirev_AndSpotRegions(TaskPool* pool, View<uint8_t> highlight, ConstView<uint8_t> maskA,
                            ConstView<uint8_t> maskB) {
  const auto keep = [](uint8_t weight, uint8_t a, uint8_t b) {
    return ((a == kSpotRegionMark) & (b == kSpotRegionMark)) ? weight : uint8_t{0};
  };
  Pointwise_Apply(pool, highlight.size(), highlight, keep, highlight, maskA, maskB);
}

}  // namespace

Result Vozirev_BuildSpotGate(TaskPool* pool, MemMgr* memory, ConstView<uint8_t> highlight, View<uint8_t> gate,
                             float areaFraction) {
  Plane<uint8_t> dilated;
  RETURN_IF_FAILED(dilated.allocate(gate.size(), memory));
  ImageMat_ThresholdAbove(pool, highlight, gate, 0);
  RETURN_IF_FAILED(ImageMat_DilateRect7(pool, gate, dilated));
  RETURN_IF_FAILED(ImageMat_ErodeRect7(pool, dilated, gate));
  const int maxArea = AreaLimit(gate.size(), areaFraction);
  // The reverse of the filters' tests: what is marked here is no spot.
  return KeepRegions(gate, [=](const RegionShape& shape) {
    return shape.area >= maxArea || shape.aspect > kGateMaxAspect || !IsWellFilled(shape);
  });
}

Result Vozirev_FilterArtSpots(TaskPool* pool, MemMgr* memory, View<uint8_t> highlight) {
  Plane<uint8_t> regions, dilated;
  RETURN_IF_FAILED(regions.allocate(highlight.size(), memory));
  RETURN_IF_FAILED(dilated.allocate(highlight.size(), memory));
  ImageMat_ThresholdAbove(pool, highlight, regions, 0);
  RETURN_IF_FAILED(ImageMat_DilateEllipse9(pool, regions, dilated));
  RETURN_IF_FAILED(ImageMat_ErodeEllipse9(pool, dilated, regions));
  const int maxArea = SaturateCast<int>(static_cast<double>(highlight.width) * highlight.height * kArtAreaFraction);
  RETURN_IF_FAILED(Vozirev_KeepSpotRegions(regions, maxArea, kSpotMaxAspect, kArtMinFill));

  const auto dim = [](uint8_t weight, uint8_t region) {
    // Any nonzero weight outside a kept region becomes 4, whatever it was, and zeros stay 0.
    return ((weight != 0) & (region != kSpotRegionMark)) ? kArtDimWeight : weight;
  };
  Pointwise_Apply(pool, highlight.size(), highlight, dim, highlight, regions.view());
  return POK;
}

Result Vozirev_FilterPolicySpots(TaskPool* pool, MemMgr* memory, View<uint8_t> highlight, ConstView<uint8_t> luma,
                                 const VozirevSpotTuning& tuning) {
  Plane<uint8_t> cores, glows, work;
  for (Plane<uint8_t>* plane : {&cores, &glows, &work}) RETURN_IF_FAILED(plane->allocate(highlight.size(), memory));
  const int maxArea = AreaLimit(highlight.size(), tuning.areaFraction);
  ImageMat_ThresholdAbove(pool, highlight, cores, 0);
  RETURN_IF_FAILED(Vozirev_KeepSizedSpotRegions(cores, tuning.minArea, maxArea));

  ImageMat_ThresholdAbove(pool, luma, glows, tuning.lumaThreshold);
  RETURN_IF_FAILED(ImageMat_DilateRect7(pool, glows, work));
  RETURN_IF_FAILED(ImageMat_ErodeRect7(pool, work, glows));
  RETURN_IF_FAILED(ImgPlane_Dilate3x3(pool, glows, work));
  const int maxGlowArea = SaturateCast<int>(static_cast<float>(maxArea) * tuning.growth);
  RETURN_IF_FAILED(Vozirev_KeepSpotRegions(work, maxGlowArea, tuning.maxAspect, tuning.minFill));
  // Widening the accepted glows lets the rim of a core that reaches just past its glow survive.
  // Done before the filter, it could merge neighbouring glows and change their measured shape.
  RETURN_IF_FAILED(ImgPlane_Dilate3x3(pool, work, glows));

  // Decided pixel by pixel, so a core that a glow covers only in part loses the rest.
  Vozirev_AndSpotRegions(pool, highlight, cores, glows);
  return POK;
}

Result Vozirev_CountSpots(View<uint8_t> mask, const VozirevSpotTuning& tuning, VozirevSpotStats& stats) {
  // Reset first, so suitsArtBokeh is false if the region walk fails.
  stats = {};
  RETURN_IF_FAILED(KeepRegions(mask, [&](const RegionShape& shape) {
    stats.pixels += shape.area;
    // Small regions add to the pixels but not to the regions: areas of 4, 12 and 30 give 46 pixels
    // and 2 regions.
    stats.regions += shape.area >= kLeastCountedArea;
    return true;
  }));
  stats.suitsArtBokeh = stats.pixels > tuning.pixelThreshold && stats.regions > tuning.regionThreshold;
  return POK;
}

}  // namespace zeph
