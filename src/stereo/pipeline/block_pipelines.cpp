/*
 * Runs two matching pipelines from the input images to the written results. The block pipeline
 * matches prefiltered windows at full size; the cross pipeline works at the working size and
 * matches costs over cross-shaped support. Both lay out the run first, since the later steps write
 * into its maps, and both then remove speckles from the checked map, check the range and write the
 * results.
 */
#include "base/plane_image.h"
#include "stereo/block/cross_match.h"
#include "stereo/block/window_match.h"
#include "stereo/filter/speckles.h"
#include "stereo/pipeline/pipelines.h"
#include "stereo/prepare/mirror.h"

namespace zeph {
namespace {

constexpr int kCrossSpeckleSize = 48;  // pixels

/// Prefilters as much of the auxiliary image as the search reaches into `padded`, and returns where the main image's
/// columns lie in it. What the image lacks is mirrored; over row ranges it stays 0.
Result PrefilterRightView(const StereoRun& run, Plane<uint8_t>& padded, View<uint8_t>& view) {
  const DisparityRange range = run.matcher.searchRange();
  const Rect& crop = run.cropRect;
  // Main column x at disparity d looks at auxiliary column x - d, so positive disparities reach to
  // the left and negative ones to the right. A crop of 20 to 500 with disparities from -8 to 63
  // wants columns -43 to 508.
  const int reachLeft = std::max(range.maxDisparity(), 0), reachRight = std::max(-range.minDisparity, 0);
  const Rect wanted{crop.left - reachLeft, crop.top, crop.right + reachRight, crop.bottom};
  const Rect strip = Rect_Clip(wanted, PlaneImage_Size(run.aux));
  // Zeroed because over row ranges the columns beyond the image are not written afterwards.
  RETURN_IF_FAILED(padded.allocateZeroed({Rect_Width(wanted), Rect_Height(wanted)}, run.matcher.memory));

  // The strip keeps its place within the wanted area: if that begins at -43 and the image at 0,
  // the filtered pixels start at column 43.
  const View<uint8_t> filled = padded.crop({strip.left - wanted.left, 0, strip.right - wanted.left, padded.height});
  Stereo_PrefilterXSobel(run.pool, PlaneImage_Plane(run.aux, 0).crop(strip), filled, kSobelClip);
  if (!run.region.isRanged()) Stereo_MirrorRowEndsU8(filled, strip.left - wanted.left, wanted.right - strip.right);
  // Column 0 of the view is the main image's first column. The reach lies outside the view but
  // inside `padded`, so `padded` must outlive it.
  view = padded.crop({reachLeft, 0, reachLeft + Rect_Width(crop), padded.height});
  return POK;
}

Result MatchWindows(StereoRun& run) {
  Plane<uint8_t> left, paddedRight;
  View<uint8_t> right;
  RETURN_IF_FAILED(left.allocate(run.region.size, run.matcher.memory));
  // Both views get the same filter and the same clip, as the matcher compares their values
  // directly.
  Stereo_PrefilterXSobelClip(run.pool, PlaneImage_Plane(run.main, 0), left, run.region.rows, kSobelClip);
  RETURN_IF_FAILED(PrefilterRightView(run, paddedRight, right));
  return Stereo_BlockMatchB(run.pool, run.matcher.memory, run.region, left, right, {run.matcher.searchRange()},
                            run.maps);
}

/// On arms of at least one pixel; the later checks use the true ones.
Result MatchCrosses(StereoRun& run) {
  // Kept apart from run.arms, so that raising the arms for the matching does not alter what the
  // later checks read.
  SupportArms raised;
  if (run.region.isRanged()) {
    RETURN_IF_FAILED(Stereo_EnforceMinArmsRows(run.pool, run.matcher.memory, run.region, run.arms, 1, raised));
    return Stereo_BlockMatchD(run.pool, run.costs, raised, run.matcher.searchRange(), run.maps);
  }
  RETURN_IF_FAILED(Stereo_EnforceMinArms(run.pool, run.matcher.memory, run.arms, 1, raised));
  return Stereo_BlockMatchC(run.pool, run.costs, raised, run.selectionParam(), run.maps);
}

}  // namespace

Result Stereo_RunBlockPipeline(StereoRun& run) {
  const StereoMatcher& matcher = run.matcher;
  RETURN_IF_FAILED(StereoRun_LayOut(run, run.fullRegion.size));
  // This must follow the layout, so that the full region is the one in force for all the steps
  // below.
  run.region = run.fullRegion;  // nothing here needs the gaps of its columns closed
  RETURN_IF_FAILED(MatchWindows(run));
  RETURN_IF_FAILED(
      Stereo_FilterSpecklesS16(run.pool, matcher.memory, run.region, run.maps.checked, {matcher.param.minDisparity}));
  StereoRun_CheckRange(run, POINT_CHECK_INTENSITY);
  return StereoRun_WriteResults(run);
}

Result Stereo_RunCrossPipeline(StereoRun& run) {
  const StereoMatcher& matcher = run.matcher;
  RETURN_IF_FAILED(StereoRun_LayOut(run, Stereo_GetWorkingSize(run.fullRegion.size, matcher.param)));
  RETURN_IF_FAILED(Stereo_FilterMatchViews(run.pool, matcher.memory, run.main, run.aux, run.images));
  // Unlike the other modes' guide, this one has the unfiltered luma.
  RETURN_IF_FAILED(Stereo_ResampleColour(run.pool, matcher.memory, run.region, PlaneImage_Plane(run.main, 0), run.main,
                                         run.indexMaps, run.images));
  // The costs and the support have to be ready before the matching, which reads both run.costs and
  // run.arms.
  RETURN_IF_FAILED(StereoRun_ComputeCosts(run));
  RETURN_IF_FAILED(StereoRun_BuildSupport(run));
  RETURN_IF_FAILED(MatchCrosses(run));

  RETURN_IF_FAILED(StereoRun_RejectUnsupportedNear(run, kNearRejectionRatio, 1));
  // The size limit is 48 pixels here, against the default of 64 in the block pipeline.
  RETURN_IF_FAILED(Stereo_FilterSpecklesS16(run.pool, matcher.memory, run.region, run.maps.checked,
                                            {matcher.param.minDisparity, kCrossSpeckleSize}));
  // Over row ranges Stereo_CheckRangeByPoints compares by census whatever variant it is given, and
  // this choice agrees with it.
  StereoRun_CheckRange(run, run.region.isRanged() ? POINT_CHECK_CENSUS : POINT_CHECK_INTENSITY);
  return StereoRun_WriteResults(run);
}

}  // namespace zeph
