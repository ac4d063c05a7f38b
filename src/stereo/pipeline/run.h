// The state of a running matching, and the steps that the pipelines are made of. Each step works on the run's region,
// so one pipeline serves the full frame and row ranges.
#pragma once

#include "stereo/pipeline/matcher.h"
#include "stereo/prepare/match_images.h"
#include "stereo/semi_global/aggregation.h"

namespace zeph {

struct StereoRun {
  StereoMatcher& matcher;
  TaskPool* pool;
  const PlaneImage& main;
  const PlaneImage& aux;
  Rect cropRect;
  StereoRegion fullRegion;

  // From StereoRun_LayOut.
  StereoIndexMaps indexMaps;
  Buffer<PixelSpan> workingRows;
  Buffer<PixelSpan> workingColumns;
  StereoRegion region;
  StereoWorkingMaps maps;

  MatchImages images;
  SupportArms arms;
  CostVolume costs;
  SummedVolume sums;
  Result pointCheckResult = POK;

  SgmParam sgmParam() const { return SgmParam_ForCosts(*Stereo_GetCostKindTraits(matcher.param.kind)); }
  SelectionParam selectionParam() const;
};

/// Filters need two rows and columns, and positions are kept in 16 bits.
constexpr bool Stereo_IsMatchableSize(Size size) {
  return std::min(size.width, size.height) >= 2 && std::max(size.width, size.height) <= INT16_MAX;
}

/// The full size times the scales, rounded.
Size Stereo_GetWorkingSize(Size full, const StereoMatchParam& param);

/// Builds the index maps and the working region, and allocates the maps. PERR_INVALID_ARG for an unmatchable size.
Result StereoRun_LayOut(StereoRun& run, Size workingSize);

Result StereoRun_PrepareImages(StereoRun& run);

/// From the filtered views.
Result StereoRun_ComputeCosts(StereoRun& run);

/// The arms from the guide, and the texture map from them and the gray image.
Result StereoRun_BuildSupport(StereoRun& run);

/// Cross-window means and semi-global aggregation, which give the disparity and uniqueness maps.
Result StereoRun_Aggregate(StereoRun& run);

/// The share of far pixels that a near disparity tolerates in its window.
inline constexpr float kNearRejectionRatio = 0.3f;
inline constexpr float kLowLightNearRejectionRatio = 0.5f;

/// Each pass counts the rejections of the one before as far.
Result StereoRun_RejectUnsupportedNear(StereoRun& run, float ratio, int passes);

/// Removes speckles along the frame, then wherever there is little texture.
Result StereoRun_FilterSpeckles(StereoRun& run);

/// Runs the point check if there are points, measures the checked disparities and cuts the winners to their bounds. A
/// failure does not end the run, but becomes its result.
void StereoRun_CheckRange(StereoRun& run, PointCheckVariant variant);

void StereoRun_FillOcclusions(StereoRun& run);

/// Settles the result range and writes the result planes. Returns the result of the run.
Result StereoRun_WriteResults(StereoRun& run);

}  // namespace zeph
