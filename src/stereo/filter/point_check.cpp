/*
 * Checks a disparity map against point matches and cuts the values outside the range they support.
 * Points in blocks that resemble their neighbours are dropped first, as they may be matched
 * wrongly. If enough remain, they are compared with a despeckled copy of the map, and those that
 * agree with it set the bounds; otherwise the bounds come from the hints. Only the last step
 * writes to the caller's map, so an earlier failure leaves it untouched.
 */
#include "stereo/filter/point_check.h"

#include <cmath>

#include "stereo/filter/block_distinctness.h"
#include "stereo/filter/range_ops.h"
#include "stereo/filter/speckles.h"
#include "stereo/prepare/plane_ops.h"

namespace zeph {
namespace {

constexpr int kDistinctCensusCost = 2601;  // 9 for each pixel of a block
constexpr int kDistinctIntensityCost = 2312;
constexpr size_t kFewestWitnesses = 32;
constexpr float kAgreement = 5.0f;     // pixels between a point's disparity and the map's
constexpr float kRowAgreement = 3.0f;  // pixels between a point's two rows

Point PixelOf(const StereoPoint& point) { return {SaturateCast<int>(point.x), SaturateCast<int>(point.y)}; }

/// The pixels of the main image at which points are considered.
Rect CandidateArea(Size full, Size working, DisparityRange range) {
  const SpeckleFrame frame = SpeckleFrame_ForSearch(working.height, range);
  // A side is limited to 3/32 of the working width, 60 columns for 640, so that a wide search does
  // not use up the image, but is never less than the block radius. With the top and bottom margins
  // of at least 15 rows, this keeps the whole block around an accepted point inside the image.
  const auto side = [&](int width) { return std::max(std::min(width, 3 * working.width >> 5), kPointBlockRadius); };
  return {side(frame.left) + 1, frame.top + 1, full.width - side(frame.right), full.height - frame.bottom};
}

Result DescribeBlocks(TaskPool* pool, MemMgr* memory, const PointCheckImage& image, bool withCensus,
                      BlockFeatures& features) {
  RETURN_IF_FAILED(features.mean.allocate(image.luma.size(), 1, memory));
  RETURN_IF_FAILED(Stereo_BoxFilter3x3(pool, image.luma, features.mean.plane(0)));
  if (!withCensus) return POK;
  RETURN_IF_FAILED(features.census.allocate(image.luma.size(), kCensus5x5Planes, memory));
  // The census words are taken from the 3 x 3 mean, not from the raw luma, so both parts of the
  // cost see the same smoothed image.
  return Stereo_CensusTransform5x5Direct(pool, memory, features.mean.plane(0), {features.census, {}, image.rows});
}

/// Shortens `points` to the distinct ones, in their order.
Result KeepDistinctPoints(TaskPool* pool, MemMgr* memory, const PointCheckImage& image, const Rect& area,
                          bool withCensus, std::span<StereoPoint>& points) {
  BlockFeatures features;
  Buffer<bool> isDistinct;
  RETURN_IF_FAILED(DescribeBlocks(pool, memory, image, withCensus, features));
  // Zeroed, because points outside the area are skipped below and must read as not distinct.
  RETURN_IF_FAILED(isDistinct.allocateZeroed(points.size(), memory));
  RunBands(pool, static_cast<int>(points.size()), [&](RowRange indices) {
    for (int i = indices.begin; i < indices.end; ++i) {
      const Point pixel = PixelOf(points[i]);
      if (pixel.x < area.left || pixel.x >= area.right || pixel.y < area.top || pixel.y >= area.bottom) continue;
      isDistinct[i] = withCensus ? Stereo_MinShiftedBlockCost(features, pixel) > kDistinctCensusCost
                                 : Stereo_MinShiftedBlockSad(features, pixel) > kDistinctIntensityCost;
    }
  });
  // The bands only set flags; moving the points is left to this serial pass, which keeps their
  // order.
  size_t kept = 0;
  for (size_t i = 0; i < points.size(); ++i) {
    if (isDistinct[i]) points[kept++] = points[i];
  }
  points = points.first(kept);
  return POK;
}

DisparityBounds BoundsFromHints(const PointCheckParam& param) {
  const int64_t low = param.minDisparityHint, high = param.rangeHint;
  // The headroom is 7.5 percent of the hinted span, but at least 10 pixels. Hints of 0 and 64 give
  // 4.8, hence 10, and bounds of -16 to 1184 in Q4. The 64-bit arithmetic keeps extreme hints from
  // overflowing before they are saturated.
  const auto headroom = SaturateCast<int64_t>(std::max(0.075f * static_cast<float>(high - low), 10.0f));
  return {SaturateCast<int>(16 * (low - 1)), SaturateCast<int>(16 * (high + headroom))};
}

/// Leaves `bounds` alone when most points have no disparity. When none agrees the bounds end up empty, and only
/// well-populated levels survive.
void TakeBoundsFromPoints(ConstView<int16_t> disparity, const PointCheckImage& image,
                          std::span<const StereoPoint> points, const PointCheckParam& param, DisparityBounds& bounds) {
  size_t withoutDisparity = 0;
  float smallest = 65536, largest = -65536;
  for (const StereoPoint& point : points) {
    const Point pixel = PixelOf(point);
    // The point is in full-size coordinates and the map may be smaller, so the position goes
    // through the index maps. The disparity itself is compared with full-size columns as it is,
    // without scaling.
    const int found = Disparity_ToPixels(disparity.at(image.colsToWork[pixel.x], image.rowsToWork[pixel.y]));
    if (found <= param.range.minDisparity) {
      ++withoutDisparity;
    } else if (std::abs(static_cast<float>(pixel.x - found) - point.auxX) < kAgreement &&
               std::abs(point.auxY - point.y) < kRowAgreement) {
      // The bounds come from the point's own subpixel disparity; the map only confirms it.
      smallest = std::min(smallest, point.x - point.auxX);
      largest = std::max(largest, point.x - point.auxX);
    }
  }
  // Of 32 points, 17 without a disparity keep the hinted bounds, while 16 let the points decide.
  if (2 * withoutDisparity > points.size()) return;
  const auto toQ4 = [](float pixels) { return SaturateCast<int>(std::round(16 * pixels)); };
  // With a smallest disparity of 12.25 and a margin of 2, the lower bound is 10.25 pixels, or 164
  // in Q4.
  bounds = {toQ4(smallest - static_cast<float>(param.lowerMargin)),
            toQ4(largest + static_cast<float>(param.upperMargin))};
}

}  // namespace

Result Stereo_CheckRangeByPoints(TaskPool* pool, MemMgr* memory, const StereoRegion& region, View<int16_t> disparity,
                                 const PointCheckImage& image, std::span<StereoPoint> points,
                                 const PointCheckParam& param) {
  const int minDisparity = param.range.minDisparity;
  const bool withCensus = region.isRanged() || param.variant == POINT_CHECK_CENSUS;
  if (!withCensus && param.variant != POINT_CHECK_INTENSITY) return PERR_UNSUPPORTED;
  const Rect area = CandidateArea(image.luma.size(), region.size, param.range);
  // This shortens only the local span. The caller's list keeps its length, with the distinct
  // points now at its front.
  RETURN_IF_FAILED(KeepDistinctPoints(pool, memory, image, area, withCensus, points));

  DisparityBounds bounds = BoundsFromHints(param);
  if (points.size() >= kFewestWitnesses) {
    Plane<int16_t> despeckled;
    RETURN_IF_FAILED(despeckled.allocate(region.size, memory));
    // Speckles are removed from a copy, so that they cannot confirm a point, yet the caller's map
    // gets no speckle markers from this check.
    View_Copy(disparity, despeckled.view());
    RETURN_IF_FAILED(Stereo_FilterSpecklesS16(pool, memory, region, despeckled, {minDisparity}));
    TakeBoundsFromPoints(despeckled, image, points, param, bounds);
  }

  switch (param.finalMode) {
    case POINT_CHECK_CUT_ALL:
      Stereo_InvalidateOutOfRange(pool, region, disparity, minDisparity, bounds);
      return POK;
    case POINT_CHECK_CUT_SPARSE:
      Stereo_InvalidateSparseOutOfRange(pool, region, disparity, minDisparity, bounds, param.fraction);
      return POK;
    default:
      return PERR_UNSUPPORTED;
  }
}

}  // namespace zeph
