/*
 * Scales, thresholds and measures masks, and removes unwanted subject regions from them. Functions
 * with an LsMask result size it through LsMask_Fit before they write. The two region functions
 * work in place and share a scheme: a subject region that has been seen is marked 1, so that it
 * differs from those still to be found, and the 1s that remain become 0 at the end. A mask given
 * to them should therefore hold no 1 of its own, as that would come out as subject.
 */
#include "effects/toolkit/masks.h"

#include <opencv2/imgproc.hpp>
#include <optional>

#include "base/resize/plane_resize.h"
#include "effects/effect_params.h"
#include "engine/image/flood_fill.h"
#include "engine/image/mask_ops.h"
#include "engine/image/morphology.h"
#include "engine/image/pointwise.h"

namespace zeph {
namespace {

constexpr uint8_t kSubject = 0, kVisited = 1, kBackground = 255;

template <typename Formula>
void MapInPlace(View<uint8_t> mask, Formula formula) {
  Pointwise_Apply(nullptr, mask.size(), mask, formula, mask);
}

void RestoreVisited(View<uint8_t> mask) {
  MapInPlace(mask, [](uint8_t value) { return value == kVisited ? kSubject : value; });
}

}  // namespace

ConstView<uint8_t> LsMask_View(const PlaneImage* mask) {
  // A pitch below the width, negative ones included, counts as no mask, because rows would
  // overlap.
  if (!mask || !mask->pPlane[0] || mask->i32Pitch[0] < mask->i32Width) return {};
  return {mask->pPlane[0], mask->i32Width, mask->i32Height, mask->i32Pitch[0]};
}

Result LsMask_Fit(LsMask& mask, Size size) {
  // A plane that is kept still holds its old pixels, so callers have to write all of them.
  return !mask.empty() && mask.size() == size ? Result{POK} : mask.allocate(size);
}

Result LsMask_ResizeGray(ConstView<uint8_t> src, Size size, LsMask& dst) {
  RETURN_IF_FAILED(LsMask_Fit(dst, size));
  if (src.size() == size) {
    View_Copy(src, dst.view());
    return POK;
  }
  Buffer<uint16_t> work;
  RETURN_IF_FAILED(work.allocate(ImgResize_PlaneWorkSize(size.width)));
  return ImgResize_PlaneBilinear(work.span(), src, dst) == PRIM_OK ? POK : PERR_INVALID_ARG;
}

Result LsMask_ThresholdAbove(ConstView<uint8_t> src, uint32_t threshold, LsMask& dst) {
  // This test must precede the cast below, where 0xFFFFFFFF would become -1, a threshold that
  // every pixel exceeds.
  if (threshold == kLsNoThreshold) return LsMask_ResizeGray(src, src.size(), dst);
  RETURN_IF_FAILED(LsMask_Fit(dst, src.size()));
  ImageMat_ThresholdAbove(nullptr, src, dst, static_cast<int32_t>(threshold));
  return POK;
}

Result LsMask_ThresholdBelow(ConstView<uint8_t> src, int threshold, LsMask& dst) {
  RETURN_IF_FAILED(LsMask_Fit(dst, src.size()));
  ImageMat_ThresholdBelow(nullptr, src, dst, threshold);
  return POK;
}

void LsMask_Invert(View<uint8_t> mask) {
  MapInPlace(mask, [](uint8_t value) { return 255 - value; });
}

Result LsMask_Erode3x3(ConstView<uint8_t> src, LsMask& dst) {
  RETURN_IF_FAILED(LsMask_Fit(dst, src.size()));
  return ImgPlane_Erode3x3(nullptr, src, dst);
}

Result LsMask_DistanceMap(ConstView<uint8_t> mask, LsMask& distances) {
  Plane<float> exact;
  RETURN_IF_FAILED(exact.allocate(mask.size()));
  RETURN_IF_FAILED(LsMask_Fit(distances, mask.size()));
  const cv::Mat input(mask.height, mask.width, CV_8U, const_cast<uint8_t*>(mask.data), mask.pitch);
  // The output matrix wraps the memory of `exact` and already has the right size and type, so
  // OpenCV writes into it and does not allocate another. It is given no pitch, so the rows are
  // taken to be adjacent.
  cv::distanceTransform(input, cv::Mat(exact.height, exact.width, CV_32F, exact.data), cv::DIST_L1, cv::DIST_MASK_5);
  Pointwise_Apply(
      nullptr, mask.size(), distances, [](float distance) { return SaturateCast<uint8_t>(distance); }, exact.view());
  return POK;
}

Result LsMask_KeepMainRegion(View<uint8_t> mask, Point anchor, int areaLimit, int connectivity) {
  std::optional<Point> bestSeed;
  FloodFillStats best;
  if (mask.contains(anchor.x, anchor.y) && mask.at(anchor.x, anchor.y) == kSubject) {
    RETURN_IF_FAILED(ImgPlane_FloodFillU8(mask, anchor, kVisited, &best, connectivity));
    bestSeed = anchor;
    // A large enough anchor region wins outright, and all else becomes background without a
    // search. A smaller one stays marked and competes below with its area as the one to beat.
    if (best.area > areaLimit) {
      MapInPlace(mask, [](uint8_t value) { return value == kVisited ? kSubject : kBackground; });
      return POK;
    }
  }

  Result removal = POK;
  // Keeps the largest region so far. With an anchor region of 40, a region of 30 is dropped, one
  // of 90 replaces the anchor's, and a later 60 or another 90 is dropped.
  const auto judge = [&](const FloodFillStats& region, Point seed) {
    if (region.area <= best.area) return kBackground;
    // The former best is erased by a fill from its seed. The callback has to return a pixel value,
    // so a failure is kept in `removal`, which also stops further erasing, and is returned after
    // the marks are restored.
    if (bestSeed && removal == POK) removal = ImgPlane_FloodFillU8(mask, *bestSeed, kBackground, nullptr, connectivity);
    best = region;
    bestSeed = seed;
    return kVisited;
  };
  RETURN_IF_FAILED(ImgPlane_ForEachRegion(mask, kSubject, kVisited, connectivity, judge));
  RestoreVisited(mask);
  return removal;
}

Result LsMask_DropSmallRegions(View<uint8_t> mask, Point anchor, int halfSide, int areaLimit, int connectivity) {
  const auto isNear = [halfSide](int low, int high, int64_t centre) {
    // The 64-bit centre keeps the limits from overflowing. For a centre of 100 and a half side of
    // 20, a region from 80 to 120 is near, but one that reaches 121 is not.
    return low >= centre - halfSide && high <= centre + halfSide;
  };
  const auto judge = [&](const FloodFillStats& region, Point) {
    const bool spared = isNear(region.xmin, region.xmax, anchor.x) && isNear(region.ymin, region.ymax, anchor.y);
    return spared || region.area > areaLimit ? kVisited : kBackground;
  };
  // Each region is judged on its own here, so several can stay, or none.
  RETURN_IF_FAILED(ImgPlane_ForEachRegion(mask, kSubject, kVisited, connectivity, judge));
  RestoreVisited(mask);
  return POK;
}

}  // namespace zeph
