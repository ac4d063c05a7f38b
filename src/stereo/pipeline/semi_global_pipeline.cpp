/*
 * Takes one matching from layout to result planes; the steps share the run, so each relies on what
 * earlier ones left there. A failure up to the speckle filter returns at once and skips the rest.
 */
#include "stereo/pipeline/pipelines.h"

namespace zeph {

Result Stereo_RunSemiGlobalPipeline(StereoRun& run) {
  RETURN_IF_FAILED(StereoRun_LayOut(run, Stereo_GetWorkingSize(run.fullRegion.size, run.matcher.param)));
  RETURN_IF_FAILED(StereoRun_PrepareImages(run));
  RETURN_IF_FAILED(StereoRun_ComputeCosts(run));
  RETURN_IF_FAILED(StereoRun_BuildSupport(run));
  RETURN_IF_FAILED(StereoRun_Aggregate(run));

  // Low light tolerates more far pixels around a near disparity, 0.5 of the window instead of 0.3.
  const float nearRatio = run.matcher.lowLight ? kLowLightNearRejectionRatio : kNearRejectionRatio;
  RETURN_IF_FAILED(StereoRun_RejectUnsupportedNear(run, nearRatio, 2));
  RETURN_IF_FAILED(StereoRun_FilterSpeckles(run));
  StereoRun_CheckRange(run, POINT_CHECK_CENSUS);
  StereoRun_FillOcclusions(run);
  return StereoRun_WriteResults(run);
}

}  // namespace zeph
