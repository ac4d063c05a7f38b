// The semi-global pipeline over the full frame, with a depth camera's prior in its costs and its corrections after it.
#include "base/plane_image.h"
#include "stereo/depth_camera/corrections.h"
#include "stereo/depth_camera/prior.h"
#include "stereo/depth_camera/trust_maps.h"
#include "stereo/pipeline/pipelines.h"

namespace zeph {
namespace {

// For a step along one axis, a difference of 4 codes squares to 16 and stays below this, while 5
// codes give 25 and exceed it.
constexpr int kDepthStepThreshold = 20;  // squared codes

// Dereferences depthFusion without a test, so it may be called only once
// Stereo_RunDepthCameraPipeline has found the state non-null.
DepthCorrection CorrectionOf(const StereoRun& run) {
  return {run.pool, *run.matcher.depthFusion, run.maps, run.indexMaps, run.matcher.param.minDisparity};
}

// Reads state.depthCodes, so the depth planes must already be mapped to the main image.
Result BuildTrustMaps(const StereoRun& run, DepthFusionState& state, DepthTrustMaps& trust) {
  RETURN_IF_FAILED(trust.confidence.allocate(run.fullRegion.size));
  RETURN_IF_FAILED(trust.irMask.allocate(run.fullRegion.size));
  RETURN_IF_FAILED(Stereo_DepthConfidence(run.pool, state.memory, state.depthCodes, PlaneImage_Plane(run.main, 0),
                                          trust.confidence));
  RETURN_IF_FAILED(Stereo_DepthEdgeMask(run.pool, state.depthCodes, state.edges, kDepthStepThreshold));
  // The prior fusion is handed the mask with or without IR, so every pixel needs a defined value
  // here too.
  if (!state.input.irUsed) {
    View_Fill(trust.irMask.view(), 255);
    return POK;
  }
  // Has to precede the saturation mask, which reads state.ir.
  RETURN_IF_FAILED(Stereo_ResizeIrToMain(state, run.pool));
  return Stereo_IrSaturationMask(run.pool, state.depthCodes, state.ir, state.confidenceCodes, trust.irMask);
}

/// Matches with the prior, and again without it when the result contradicts it.
Result AggregateWithPrior(StereoRun& run, DepthFusionState& state) {
  DepthTrustMaps trust;
  DepthPriorVolume prior;
  RETURN_IF_FAILED(Stereo_MapDepthPlanesToMain(state, run.pool));
  RETURN_IF_FAILED(BuildTrustMaps(run, state, trust));
  RETURN_IF_FAILED(Stereo_BuildDepthPriorVolume(run.matcher.param.numDisparities, prior));
  Stereo_FuseDepthPrior(run.pool, state, trust, prior, run.maps.texture, run.indexMaps, run.costs);
  RETURN_IF_FAILED(StereoRun_Aggregate(run));
  // A true return asks for the second matching. The prior was fused into run.costs, so they are
  // computed afresh from the images first, and the second aggregation runs without it.
  if (!Stereo_UpdateDepthOffset(state, run.maps.checked, run.indexMaps, run.matcher.param.minDisparity)) return POK;
  RETURN_IF_FAILED(StereoRun_ComputeCosts(run));
  return StereoRun_Aggregate(run);
}

// Usage states other than whole image and valid region end the pipeline with PERR_INVALID_ARG,
// whether or not there is a calibration.
Result CorrectHoles(StereoRun& run, DepthCamInput& input) {
  const DepthCorrection job = CorrectionOf(run);
  const StereoMatchParam& param = run.matcher.param;
  if (input.calibration) RETURN_IF_FAILED(Stereo_InvalidateDepthShadows(job, param.scaleA, param.scaleB));
  if (input.usageState == kDepthUsageWholeImage) return Stereo_CorrectNearHoles(job, run.images.filteredMain);
  if (input.usageState != kDepthUsageValidRegion) return PERR_INVALID_ARG;
  RETURN_IF_FAILED(Stereo_RotateDepthRegion(input.region, input.degree, input.depthCodes.size()));
  return Stereo_CorrectNearHolesInRegion(job, run.images.filteredMain);
}

// Needs no error for other usage states: CorrectHoles runs earlier under the same depthUsed
// condition and has already refused them.
Result Flatten(const StereoRun& run, const DepthCamInput& input) {
  return input.usageState == kDepthUsageValidRegion ? Stereo_FlattenFlatSceneInRegion(CorrectionOf(run))
                                                    : Stereo_FlattenFlatScene(CorrectionOf(run));
}

}  // namespace

Result Stereo_RunDepthCameraPipeline(StereoRun& run) {
  DepthFusionState* state = run.matcher.depthFusion.get();
  // The state is created only for a matcher made in depth camera mode, while the mode that leads
  // here comes from the parameters of the run, so the two can differ and the pointer may be null.
  if (!state || state->depthCodes.size() != run.fullRegion.size) return PERR_INVALID_ARG;
  DepthCamInput& input = state->input;
  RETURN_IF_FAILED(StereoRun_LayOut(run, Stereo_GetWorkingSize(run.fullRegion.size, run.matcher.param)));
  RETURN_IF_FAILED(StereoRun_PrepareImages(run));
  RETURN_IF_FAILED(StereoRun_ComputeCosts(run));
  // Comes before either aggregation, which reads the arms; the prior fusion also reads the texture
  // computed here.
  RETURN_IF_FAILED(StereoRun_BuildSupport(run));
  RETURN_IF_FAILED(input.depthUsed ? AggregateWithPrior(run, *state) : StereoRun_Aggregate(run));
  if (input.depthUsed) RETURN_IF_FAILED(CorrectHoles(run, input));

  RETURN_IF_FAILED(StereoRun_RejectUnsupportedNear(run, kNearRejectionRatio, 2));  // in low light too
  RETURN_IF_FAILED(StereoRun_FilterSpeckles(run));
  if (input.depthUsed) RETURN_IF_FAILED(Flatten(run, input));
  // Measures the bounds of the disparities found before occlusions are filled, so filled values do
  // not affect the range of the output levels.
  StereoRun_CheckRange(run, POINT_CHECK_CENSUS);
  StereoRun_FillOcclusions(run);
  return StereoRun_WriteResults(run);
}

}  // namespace zeph
