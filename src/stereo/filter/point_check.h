// Point matches as witnesses of the scene's disparity range: what lies outside it, and is rare, is a false match.
#pragma once

#include <span>

#include "stereo/disparity.h"
#include "stereo/region/region.h"

namespace zeph {

/// A PointPair without its flag.
struct StereoPoint {
  float x = 0;
  float y = 0;
  float auxX = 0;
  float auxY = 0;
};

enum PointCheckVariant { POINT_CHECK_INTENSITY = 1, POINT_CHECK_CENSUS = 2 };
enum PointCheckFinalMode { POINT_CHECK_CUT_ALL = 1, POINT_CHECK_CUT_SPARSE = 2 };

struct PointCheckParam {
  DisparityRange range;
  int minDisparityHint = 0;  ///< the hints give the range when the points cannot
  int rangeHint = 0;
  int variant = POINT_CHECK_CENSUS;  ///< how blocks are compared; over row ranges always by census
  int lowerMargin = 2;               ///< pixels
  int upperMargin = 2;
  int finalMode = POINT_CHECK_CUT_SPARSE;
  float fraction = 0.08f;  ///< see Stereo_InvalidateSparseOutOfRange
};

/// The main image at its full size, in whose coordinates the points are.
struct PointCheckImage {
  ConstView<uint8_t> luma;
  RowRangeList rows;  ///< empty for the full frame
  IndexMap rowsToWork;
  IndexMap colsToWork;
};

/// Moves the points that lie in distinct blocks to the front of the list, derives a range from those that agree with
/// the map, and marks what is outside it as kOutOfRange. PERR_UNSUPPORTED for an unknown variant or final mode. After a
/// failure the map is unchanged.
Result Stereo_CheckRangeByPoints(TaskPool* pool, MemMgr* memory, const StereoRegion& region, View<int16_t> disparity,
                                 const PointCheckImage& image, std::span<StereoPoint> points,
                                 const PointCheckParam& param);
inline constexpr auto& Stereo_CheckRangeByPointsRows = Stereo_CheckRangeByPoints;

}  // namespace zeph
