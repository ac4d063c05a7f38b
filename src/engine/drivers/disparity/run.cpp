/*
 * Takes one disparity capture from two unchecked frames to a published map. DisparityRun_Execute
 * frames the whole run: it clears the last record, checks the frames, hands a DisparityRun to the
 * driver's `stages` callback, and tidies the engine whatever comes back. The other public
 * functions are steps for that callback and share their data through run.match and the engine's
 * images. Order matters: BeginProcessing sizes the maps from pMatGray, so the working images must
 * exist first, and Solve reads the subject flags that CorrectSubject leaves in the engine.
 */
#include "engine/drivers/disparity/run.h"

#include "base/plane_image.h"
#include "engine/context/map_record.h"
#include "engine/drivers/disparity/orientation.h"

namespace zeph {
namespace {

// Works on a copy of the descriptor, so the pitches can be filled in without changing the
// caller's. Validation comes last and therefore sees the filled pitches.
Result TakeFrame(const PlaneImage* given, PlaneImage& frame) {
  if (!given || !PixelFormat_IsSemiPlanar420(given->u32Format)) return PERR_INVALID_ARG;
  frame = *given;
  if (frame.i32Pitch[0] == 0) frame.i32Pitch[0] = frame.i32Width;
  // The chroma pitch is rounded down to whole byte pairs: a width of 641 gives 641 for luma and
  // 640 for chroma.
  if (frame.i32Pitch[1] == 0) frame.i32Pitch[1] = frame.i32Width & ~1;
  return PlaneImage_IsValid(frame) ? POK : PERR_INVALID_ARG;
}

/// Nothing of an earlier or a failed capture may travel in this one's record.
void ForgetPicture(EngineContext& engine) {
  // Assigning through the base class resets only that part of the engine; settings and images
  // outside it survive.
  static_cast<DisparityMapState&>(engine) = {};
  engine.i32HandNum = engine.i32BodyNum = 0;
  engine.arcHandSegRect = {};
}

// Replaces the map of an earlier capture by zeros, so that a failed run cannot pass on an old map.
// If even the allocation fails, the fill is skipped and the caller still reports the run's own
// error.
void LeaveZeroMap(EngineContext& engine) {
  ForgetPicture(engine);
  if (ImageMat_Create(engine.pMatDisparity, engine.i32DispHeight, engine.i32DispWidth, IMT_U8C1) == POK) {
    View_Fill(engine.pMatDisparity.view(), 0);
  }
}

RefineScene SceneOf(const DisparityRun& run) {
  const EngineContext& engine = run.engine;
  const DetectionLists detections = Detections_Of(engine);
  return {.gray = engine.pMatGray.view(),
          .chroma = engine.pMatUV.view<Pixel2>(),
          .bgr = engine.pMatBgr.view<Pixel3>(),
          .portraitMask = run.segmentation.fullMask,
          .savedPortraitMask = engine.pMatSegMask.view(),
          .faces = detections.faces,
          .hands = detections.hands,
          .bodies = detections.bodies,
          .degree = run.param.lImgDegre,
          .lowLight = engine.lLLSMode != 0};
}

}  // namespace

// Stops at the first failure and leaves the planes before it allocated. mapScale and mapOffset are
// not touched.
Result MatchResult::allocate(Size size, MemMgr* memory) {
  for (Plane<uint8_t>* plane : {&disparity, &sideA, &sideB}) RETURN_IF_FAILED(plane->allocate(size, memory));
  return confidence.allocate(size, memory);
}

Result DisparityRun_Execute(EngineContext& engine, const PlaneImage* main, const PlaneImage* aux,
                            const DisparityParam& param, Result (*stages)(DisparityRun&)) {
  ForgetPicture(engine);
  engine.pDepthMapIn = engine.pIRMapIn = false;
  // The run lives inside this lambda, so its planes are destroyed before the cleanup below.
  // subjectMarks is allocated from hWorkMemMgr and must be gone before pWorkBlock is reset.
  const Result result = CatchAsResult([&]() -> Result {
    DisparityRun run(engine, param);
    RETURN_IF_FAILED(TakeFrame(main, run.main));
    RETURN_IF_FAILED(TakeFrame(aux, run.aux));
    // Written as a negated comparison so that a NaN field of view is refused along with zero and
    // negative ones.
    if (run.main.u32Format != run.aux.u32Format || !(param.fFov > 0)) return PERR_INVALID_ARG;
    // These point into the local run, which is why they are cleared as soon as the lambda has
    // returned.
    engine.pMainImg = &run.main;
    engine.pAuxImg = &run.aux;
    return stages(run);
  });
  engine.pMainImg = engine.pAuxImg = nullptr;
  engine.hWorkMemMgr = nullptr;
  engine.pWorkBlock.reset();
  if (result != POK) LeaveZeroMap(engine);
  // Set after a failure too; only the returned code tells a failed run from a good one.
  engine.bDisparityReady = true;
  return result;
}

Result DisparityRun_StartSegmentation(DisparityRun& run, const CheckTimeInfo& budget) {
  // Boxes come in frame pixels and the map is smaller: a map 480 high for a frame 1920 high gives
  // 0.25. Only the heights are compared.
  const float scale = static_cast<float>(run.engine.i32DispHeight) / static_cast<float>(run.main.i32Height);
  LoadFaceBodyInfo(run.engine, PlaneImage_Size(run.main), run.param, scale);
  return Segmentation_Start(run.segmentation, run.main, budget);
}

Result DisparityRun_BeginProcessing(DisparityRun& run) {
  RotateFaceBodyRects(run.engine, run.degree);
  // pMatGray is already turned, so the maps get the turned size and match the boxes turned above.
  RETURN_IF_FAILED(run.match.allocate(run.engine.pMatGray.size(), nullptr));
  return Segmentation_ImagesReady(run.segmentation);
}

RefineMaps DisparityRun_Maps(const DisparityRun& run) {
  const MatchResult& match = run.match;
  return {match.disparity, match.confidence, match.sideA, match.sideB, run.subjectMarks, match.mapScale};
}

Result DisparityRun_CorrectSubject(DisparityRun& run) {
  NarrowFlags flags;
  RETURN_IF_FAILED(DispRefine_AnalyseSubject(run.bands(), DisparityRun_Maps(run), SceneOf(run), flags));
  // Stored before the early return, so that a capture without narrow structures also leaves its
  // cleared flags for Solve.
  run.engine.lSubjectA = flags.face;
  run.engine.lSubjectB = flags.top;
  if (!flags.any()) return POK;
  // The marks are empty until here. DisparityRun_Maps is called afresh for each step, so the calls
  // below see the new plane, while the analysis above saw none.
  RETURN_IF_FAILED(run.subjectMarks.allocateZeroed(run.match.disparity.size(), run.engine.hWorkMemMgr));
  RETURN_IF_FAILED(
      DispRefine_BuildSubjectMask(run.bands(), DisparityRun_Maps(run), SceneOf(run), run.engine.ai32MatchParam));
  // Execute clears this at the start, so it holds only if a stage of the same run has set it.
  if (!run.engine.pDepthMapIn) return POK;
  const DepthCamPrior prior{run.depthCamera.prior, run.depthCamera.priorOffset};
  return DispRefine_RefineWithDepthCam(run.bands(), DisparityRun_Maps(run), SceneOf(run), prior, run.match.mapOffset);
}

Result DisparityRun_CorrectBurntOutRegions(DisparityRun& run) {
  if (!run.engine.bHDRInput) return POK;
  return DispRefine_FilterRegions(run.bands(), DisparityRun_Maps(run), run.engine.pMatGray.view(), kSaturatedGray);
}

Result DisparityRun_ApplyPortraitMask(DisparityRun& run, bool keepSegmentation) {
  if (run.engine.i32FaceNum == 0) return POK;
  return DispRefine_ApplyPortraitMask(run.bands(), DisparityRun_Maps(run), SceneOf(run), keepSegmentation);
}

Result DisparityRun_FillHands(DisparityRun& run) {
  HandSegJobs& hands = run.segmentation.hands;
  if (hands.count == 0) return POK;
  // Both lists are cut to the same count, so entries past it are not read.
  return DispRefine_HandDepthFill(run.bands(), DisparityRun_Maps(run), run.segmentation.fullMask,
                                  std::span(hands.masks).first(hands.count),
                                  std::span(run.engine.arcHandSegRect).first(hands.count));
}

Result DisparityRun_Solve(DisparityRun& run) {
  const EngineContext& engine = run.engine;
  return DispRefine_RunDBF(run.bands(), engine.hWorkMemMgr, engine.pGuideGrid.get(), DisparityRun_Maps(run),
                           SceneOf(run), {.face = engine.lSubjectA != 0, .top = engine.lSubjectB != 0});
}

Result DisparityRun_PublishMap(DisparityRun& run, const char* stageLine) {
  EngineContext& engine = run.engine;
  const Size size = run.match.disparity.size();
  RETURN_IF_FAILED(ImageMat_CreateFromSize(engine.pMatDisparity, size, IMT_U8C1));
  View_Copy(run.match.disparity, engine.pMatDisparity.view());
  // Measured before the turn, which only moves values about and leaves their range as it is.
  DisparityMap_MeasureRange(engine, engine.pMatDisparity);
  if (stageLine) EngineLog_Stage(stageLine);
  engine.i32MapOffset = run.match.mapOffset;
  engine.i32MapScale = run.match.mapScale;
  // `size` is the size before the map is turned, which is the frame that the face boxes still
  // refer to.
  DispDriver_RotateFaces(std::span(engine.arcFace).first(engine.i32FaceNum), engine.ai32FaceOrient, size, run.degree);
  return DispDriver_RotateMat(run.bands(), engine.pMatDisparity, run.degree);
}

}  // namespace zeph
