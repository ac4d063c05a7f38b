/*
 * Runs the whole disparity calculation for captures at a right angle, as a chain of stages that
 * share one DisparityRun and stop at the first failure. The geometry comes first, because the size
 * of the work memory depends on it, and the work memory comes before the images, whose later
 * stages allocate from it. The segmentation is started before the images are made and awaited
 * where its mask or guide is needed. Time checks between the steps can end the run early.
 * Publishing turns the results back to the capture's orientation.
 */
#include "base/plane_image.h"
#include "base/rotate/rotate.h"
#include "calib/online/refine.h"
#include "detect/segment/mask_restore.h"
#include "engine/drivers/calibration_setup.h"
#include "engine/drivers/disparity.h"
#include "engine/drivers/disparity/rectify_and_match.h"

namespace zeph {
namespace {

// 4 MiB on top of the estimate.
constexpr int64_t kSpareWorkBytes = 4 << 20;

Result CheckTime(DisparityRun& run) { return CheckTimeInfo_Check(run.engine.pCheckTime); }

Result SetUpGeometry(DisparityRun& run) {
  // No degree is given here, in contrast to the diagonal run. Without calibration the maps merely
  // scale the images.
  const CaptureGeometry capture{PlaneImage_Size(run.main), PlaneImage_Size(run.aux), std::nullopt};
  return run.engine.pCaliData ? Calibration_EnsureMaps(run.engine, capture)
                              : Calibration_BuildScalingMaps(run.engine, capture);
}

/// What the greediest stage takes: the nets' half-size luma, or the refinement or the matcher with their images.
int64_t WorkBytes(const DisparityRun& run) {
  const Size size = Rotate_TurnedSize(run.dispSize(), run.degree);
  const int64_t pixels = int64_t{size.width} * size.height;
  const int64_t auxPixels = int64_t{run.engine.i32PadWidth} * run.engine.i32PadHeight;
  StereoMatchParam param;
  // A failure counts as 0 bytes and is not reported here; MatchPair fetches its preset again and
  // passes on the error.
  const bool knownMode = DispDriver_GetMatchParams(run.engine, run.engine.i32MatchMode, param) == POK;
  const int64_t matcher = knownMode ? Stereo_GetMatcherWorkSize(size.height, size.width, &param) : 0;
  // The 10 bytes for each pixel are the planes that stay alive during matching: 1 for the luma, 2
  // for the chroma, 1 each for the disparity and both sides, and 4 for the confidence. The
  // auxiliary plane has its padded size and is added apart. The refinement and the matcher run one
  // after the other, so the larger of the two counts. Another plane taken from the work memory has
  // to be added here.
  const int64_t matching = 10 * pixels + auxPixels + std::max(RectRefine_GetWorkSize(size), matcher);
  // Half-size luma is a quarter of the pixels: 3,000,000 bytes for a main image of 4000 by 3000.
  return std::max({int64_t{run.main.i32Width} * run.main.i32Height / 4, matching, 12 * pixels});
}

Result CreateWorkMemory(DisparityRun& run) {
  RETURN_IF_FAILED(run.engine.pWorkBlock.allocate(WorkBytes(run) + kSpareWorkBytes));
  // The manager belongs to the block just allocated, and the later stages draw on it through the
  // engine.
  run.engine.hWorkMemMgr = run.engine.pWorkBlock.manager();
  return POK;
}

Result PrepareImages(DisparityRun& run) {
  RETURN_IF_FAILED(DisparityRun_StartSegmentation(run, run.engine.pCheckTime));
  RETURN_IF_FAILED(CheckTime(run));
  RETURN_IF_FAILED(DispDriver_MakeWorkingImages(run));
  EngineLog_Stage("RSR end \n");
  RETURN_IF_FAILED(DisparityRun_BeginProcessing(run));
  // The flags set here decide whether depth takes part in the matching.
  RETURN_IF_FAILED(DispDriver_PrepareDepthImages(run.engine, run.degree, run.depthCamera));
  return CheckTime(run);
}

Result MatchImages(DisparityRun& run) {
  RETURN_IF_FAILED(Segmentation_BeforeMatching(run.segmentation));
  RETURN_IF_FAILED(DispDriver_RectifyAndMatch(run));
  EngineLog_Stage("CSD end \n");
  RETURN_IF_FAILED(Segmentation_AfterMatching(run.segmentation));
  RETURN_IF_FAILED(CheckTime(run));
  // Follows the call that ends the matching phase, so the nets' results are there before the
  // corrections begin.
  RETURN_IF_FAILED(Segmentation_CollectNets(run.segmentation));
  return CheckTime(run);
}

Result CorrectMap(DisparityRun& run) {
  const EngineContext& engine = run.engine;
  // Without calibration the pair was never rectified, and the match already lies on the grid of
  // the main image.
  if (engine.pCaliData) RETURN_IF_FAILED(Rectify_ApplyWarp(engine, run.match.planes(), run.degree));
  RETURN_IF_FAILED(Segmentation_AwaitMask(run.segmentation));
  // The mask has to be complete before the subject is corrected and the portrait mask applied.
  RETURN_IF_FAILED(DisparityRun_CorrectSubject(run));
  RETURN_IF_FAILED(DisparityRun_CorrectBurntOutRegions(run));
  RETURN_IF_FAILED(CheckTime(run));
  RETURN_IF_FAILED(DisparityRun_ApplyPortraitMask(run, engine.bKeepSeg != 0));
  if (engine.lSubjectB == 0) RETURN_IF_FAILED(DisparityRun_FillHands(run));
  if (engine.bAntiCorner) {
    DispRefine_AttenuateCorners(run.match.confidence, Detections_Of(engine).faces, engine.lAntiCornerParam != 0);
  }
  // Comes after the corner attenuation, so that weights lowered there are covered as well.
  DispRefine_FixZeroWeights(run.match.confidence);
  EngineLog_Stage("SDRF end \n");
  return CheckTime(run);
}

Result SolveMap(DisparityRun& run) {
  RETURN_IF_FAILED(Segmentation_AwaitGuide(run.segmentation));
  RETURN_IF_FAILED(CheckTime(run));
  RETURN_IF_FAILED(DisparityRun_Solve(run));
  EngineLog_Stage("DBF end \n");
  return CheckTime(run);
}

Result PublishResults(DisparityRun& run) {
  EngineContext& engine = run.engine;
  RETURN_IF_FAILED(DisparityRun_PublishMap(run, "DDRF end \n"));
  // Without a schedule there is no portrait mask to turn back. The segmentation mask below is
  // turned either way, which leaves it untouched at degree 0.
  if (run.segmentation.schedule != SegSchedule::kNone) {
    RETURN_IF_FAILED(RotateMaskAndRectBack(engine.pMatPortraitMask, run.segmentation.turnedPortraitMask,
                                           engine.rcPortraitMask, run.degree, engine.pMatGray.size()));
  }
  return DispDriver_RotateMat(run.bands(), engine.pMatSegMask, run.degree);
}

Result RunStages(DisparityRun& run) {
  // Set before anything else, as the size of the work memory and the turning of the images depend
  // on it. The clock has to start before the first time check, too.
  run.degree = run.param.lImgDegre;
  CheckTimeInfo_Start(run.engine.pCheckTime);
  RETURN_IF_FAILED(SetUpGeometry(run));
  RETURN_IF_FAILED(CreateWorkMemory(run));
  RETURN_IF_FAILED(PrepareImages(run));
  RETURN_IF_FAILED(MatchImages(run));
  RETURN_IF_FAILED(CorrectMap(run));
  RETURN_IF_FAILED(SolveMap(run));
  return PublishResults(run);
}

}  // namespace

Result VLMZPH_CalcDisparityMap(EngineContext* engine, const PlaneImage* main, const PlaneImage* aux,
                               const DisparityParam* param) {
  // The degree is tested here, before the run begins, so that the stages can rely on a right
  // angle.
  if (!engine || !param || !DispDriver_IsRightAngle(param->lImgDegre)) return PERR_INVALID_ARG;
  if (engine->i32Mode != kEngineDepthAndRefocus) return PERR_BAD_STATE;
  const Result result = DisparityRun_Execute(*engine, main, aux, *param, RunStages);
  // Logged after a failure, too, which is why the result is kept until then.
  EngineLog_Stage("CD all end \n");
  return result;
}

}  // namespace zeph
