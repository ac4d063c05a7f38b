// The rectification turns the pair onto a larger canvas until its baseline runs along an axis. Only the matching
// happens there; everything else works on the main image as it is.
#include "base/plane_image.h"
#include "engine/drivers/calibration_setup.h"
#include "engine/drivers/disparity.h"
#include "engine/drivers/disparity/rectify_and_match.h"

namespace zeph {
namespace {

// Sets run.degree, which the later stages turn by. Unlike at right angles it is the engine's base
// degree, read after the maps have been ensured, and not the degree of the capture; that one is
// just passed on to the maps.
Result SetUpGeometry(DisparityRun& run) {
  RETURN_IF_FAILED(
      Calibration_EnsureMaps(run.engine, {PlaneImage_Size(run.main), PlaneImage_Size(run.aux), run.param.lImgDegre}));
  run.degree = run.engine.i32DiagBaseDegree;
  return DispDriver_IsRightAngle(run.degree) ? POK : PERR_INVALID_ARG;
}

// Matches into a local result of the canvas size, then warps its planes into run.match on the main
// image's grid.
Result MatchOnCanvas(DisparityRun& run, const CanvasMasks& masks) {
  MatchResult canvas;
  RETURN_IF_FAILED(Segmentation_BeforeMatching(run.segmentation));
  RETURN_IF_FAILED(DispDriver_RectifyAndMatchDiagonal(run, masks, canvas));
  RETURN_IF_FAILED(Segmentation_AfterMatching(run.segmentation));
  RETURN_IF_FAILED(Segmentation_CollectNets(run.segmentation));
  // The warp is handed just the planes, so the scale and offset that belong to the disparities are
  // copied by hand.
  run.match.mapScale = canvas.mapScale;
  run.match.mapOffset = canvas.mapOffset;
  return Rectify_ApplyWarpDiagonal(run.engine, canvas.planes(), run.match.planes(), run.degree);
}

/// Unlike at right angles, the subject is analysed last.
Result CorrectMap(DisparityRun& run) {
  RETURN_IF_FAILED(DisparityRun_CorrectBurntOutRegions(run));
  RETURN_IF_FAILED(Segmentation_AwaitMask(run.segmentation));
  RETURN_IF_FAILED(DisparityRun_ApplyPortraitMask(run, /*keepSegmentation=*/true));
  RETURN_IF_FAILED(DisparityRun_FillHands(run));
  RETURN_IF_FAILED(DisparityRun_CorrectSubject(run));
  // Comes last, so that it also covers the confidences as the corrections above leave them.
  DispRefine_FixZeroWeights(run.match.confidence);
  return POK;
}

Result RunStages(DisparityRun& run) {
  // Filled with the diagonal images and read again by the matching, so the masks live as long as
  // the whole run.
  CanvasMasks masks;
  RETURN_IF_FAILED(SetUpGeometry(run));
  // A default record is passed in place of the engine's time budget.
  RETURN_IF_FAILED(DisparityRun_StartSegmentation(run, CheckTimeInfo{}));
  RETURN_IF_FAILED(DispDriver_MakeDiagonalImages(run, masks));
  RETURN_IF_FAILED(DisparityRun_BeginProcessing(run));
  RETURN_IF_FAILED(MatchOnCanvas(run, masks));
  RETURN_IF_FAILED(CorrectMap(run));
  RETURN_IF_FAILED(Segmentation_AwaitGuide(run.segmentation));
  RETURN_IF_FAILED(DisparityRun_Solve(run));
  return DisparityRun_PublishMap(run);
}

}  // namespace

// The capture's degree is not tested here, since it need not be a right angle; SetUpGeometry tests
// the base degree instead.
Result VLMZPH_CalcDisparityMap_Diagonal(EngineContext* engine, const PlaneImage* main, const PlaneImage* aux,
                                        const DisparityParam* param) {
  if (!engine || !param) return PERR_INVALID_ARG;
  if (engine->i32Mode != kEngineDepthAndRefocus) return PERR_BAD_STATE;
  return DisparityRun_Execute(*engine, main, aux, *param, RunStages);
}

}  // namespace zeph
