/*
 * Runs the segmentation's steps either on the driver's thread or in a task on pPoolAsync, as the
 * schedule says. SegmentationRun carries everything between the steps: the inputs and masks of the
 * nets, the full mask, and the single slot for a posted task. PostTask fills that slot and
 * AwaitTask empties it, so one task must be awaited before the next is posted. In mode 2 one task
 * spans several driver calls, and two events order its access to the shared images and masks.
 */
#include "detect/segment/stages.h"

#include "base/plane_image.h"
#include "detect/segment/guide.h"
#include "detect/segment/mask_restore.h"
#include "engine/image/fixed_scale.h"
#include "engine/image/mat_views.h"

namespace zeph {
namespace {

SegSchedule ScheduleOf(const EngineContext& engine) {
  constexpr std::array kOfMode{SegSchedule::kInline, SegSchedule::kNetsBeside, SegSchedule::kAllBeside};
  const int32_t mode = engine.i32SegParallelMode;
  // No face, or a mode outside 0 to 2, means that no net runs.
  return engine.i32FaceNum >= 1 && mode >= 0 && mode < std::ssize(kOfMode) ? kOfMode[mode] : SegSchedule::kNone;
}

Result PostTask(SegmentationRun& run, Result (*body)(SegmentationRun&)) {
  const auto enter = [](void* argument) {
    auto& self = *static_cast<SegmentationRun*>(argument);
    self.taskResult = CatchAsResult([&] { return self.taskBody(self); });
  };
  // Set before posting, because the worker may start at once and reads it from the run.
  run.taskBody = body;
  run.taskId = TaskPool_Post(run.engine.pPoolAsync.get(), enter, &run);
  return run.taskId >= 0 ? POK : PERR_INVALID_ARG;
}

Result AwaitTask(SegmentationRun& run) {
  if (run.taskId < 0) return POK;
  // Clearing the id makes a second await, such as the destructor's, return POK at once. The result
  // is read after the wait because the worker writes it.
  TaskPool_Wait(run.engine.pPoolAsync.get(), std::exchange(run.taskId, -1));
  return run.taskResult;
}

Result PrepareNetInputs(SegmentationRun& run, const PlaneImage& main) {
  TaskPool* pool = run.engine.pPoolBands.get();
  Plane<uint8_t> halfLuma;
  // Chroma of a 4:2:0 image already has half the size, so halving luma gives both one size: 4000 x
  // 3000 becomes 2000 x 1500. The plane lives for this call only, which suffices because the jobs
  // keep their own input images.
  RETURN_IF_FAILED(halfLuma.allocate({main.i32Width / 2, main.i32Height / 2}, run.engine.hWorkMemMgr));
  ImgPlane_Downscale2xU8(pool, PlaneImage_Plane(main, 0), halfLuma);
  const HalfSizeFrame frame{halfLuma, PlaneImage_Plane(main, 1).as<Pixel2>(), main.u32Format};
  RETURN_IF_FAILED(PreparePortraitSegInput(run.engine, pool, frame, run.portrait));
  return PrepareHandSegInputs(run.engine, pool, frame, run.hands);
}

Result RunNet(const SegNetLease& lease, const ImageMat& input, ImageMat& mask) {
  // SegNet_Process treats both buffers as packed, so a row's step must equal its width times the
  // bytes per pixel.
  return SegNet_Process(lease.net, input.pData, input.i32Rows * input.i32Step, mask.pData, mask.i32Rows * mask.i32Step);
}

Result RunPortraitNet(PortraitSegJob& job) {
  RETURN_IF_FAILED(RunNet(job.lease, job.input, job.mask));
  // Frees a temporary net as soon as its work is done; a net of the engine is merely borrowed and
  // stays. The job cannot run again without a new lease.
  job.lease = {};
  return POK;
}

Result RunHandNet(HandSegJobs& jobs) {
  for (int i = 0; i < jobs.count; ++i) RETURN_IF_FAILED(RunNet(jobs.lease, jobs.inputs[i], jobs.masks[i]));
  jobs.lease = {};
  return POK;
}

/// SRE.
Result RestoreAndRefineMask(SegmentationRun& run, TaskPool* pool) {
  EngineContext& engine = run.engine;
  const int32_t faceCode = engine.ai32FaceOrient[0];
  RETURN_IF_FAILED(
      RestoreSegMask(pool, run.portrait, faceCode, engine.rcPortraitMask, run.turnedPortraitMask, run.fullMask));
  // Copied here so that the engine's mask holds the restored portrait, before the refinement below
  // works on fullMask.
  View_Copy(run.fullMask, engine.pMatSegMask.view());
  RETURN_IF_FAILED(MergeHandSegMasks(pool, run.hands, faceCode, engine.arcHandSegRect));
  RETURN_IF_FAILED(
      RefineSegMaskRegions(run.fullMask, std::span(run.hands.masks).first(run.hands.count), engine.arcHandSegRect));
  PlaneImage color{}, mask{};
  ImageMat_ToBGR24Image(color, engine.pMatBgr);
  PlaneImage_InitGray(mask, run.fullMask);
  return RefineSegMaskEdges(pool, color, mask, Detections_Of(engine).hands);
}

Result BuildGuideGrid(SegmentationRun& run) {
  EngineContext& engine = run.engine;
  const GuideSources sources{engine.pMatGray.view(), engine.pMatUV.view<Pixel2>(), run.fullMask,
                             Detections_Of(engine).faces};
  // Needs a finished fullMask. Without a face that is the zeroed plane from
  // Segmentation_ImagesReady.
  return DoICFTask(engine.pPoolSeg.get(), sources, engine.pGuideGrid);
}

// Mode 0.

Result RunPortraitSegmentation(SegmentationRun& run, const PlaneImage& main) {
  RETURN_IF_FAILED(PrepareNetInputs(run, main));
  RETURN_IF_FAILED(RunPortraitNet(run.portrait));
  return RunHandNet(run.hands);
}

// Mode 1.

Result DoSegNetTask(SegmentationRun& run) {
  RETURN_IF_FAILED(RunPortraitNet(run.portrait));
  RETURN_IF_FAILED(RunHandNet(run.hands));
  EngineLog_Stage("ADS end \n");
  return POK;
}

Result StartPortraitSegmentation(SegmentationRun& run, const PlaneImage& main) {
  // The inputs are made before posting, so the task works on the jobs alone and does not read the
  // engine's boxes while the driver goes on.
  RETURN_IF_FAILED(PrepareNetInputs(run, main));
  EngineLog_Stage("PSPP end \n");
  return PostTask(run, DoSegNetTask);
}

// Mode 2.

Result MakeMaskBesideDriver(SegmentationRun& run) {
  RETURN_IF_FAILED(RunPortraitNet(run.portrait));
  RETURN_IF_FAILED(CheckTimeInfo_Check(run.budget));
  RETURN_IF_FAILED(RunHandNet(run.hands));
  RETURN_IF_FAILED(CheckTimeInfo_Check(run.budget));
  EngineLog_Stage("ADS end \n");
  // Two callers signal this event. Segmentation_ImagesReady sets `imagesReady` first; the
  // destructor does not, and the task then ends without touching the images.
  TaskEvent_Wait(run.evStart.get(), kWaitForever);
  if (!run.imagesReady) return PERR_INVALID_ARG;
  RETURN_IF_FAILED(CheckTimeInfo_Check(run.budget));
  RETURN_IF_FAILED(RestoreAndRefineMask(run, run.engine.pPoolSeg.get()));
  EngineLog_Stage("SRE end \n");
  return POK;
}

Result DoSegmentationTask(SegmentationRun& run) {
  // Exceptions become a result here, because the signal below must follow in every case:
  // Segmentation_AwaitMask waits without a time limit.
  run.maskResult = CatchAsResult([&] { return MakeMaskBesideDriver(run); });
  TaskEvent_Signal(run.evDone.get());
  // The failure is also returned as the task's result, so Segmentation_AwaitGuide reports it as
  // well.
  RETURN_IF_FAILED(run.maskResult);
  RETURN_IF_FAILED(CheckTimeInfo_Check(run.budget));
  RETURN_IF_FAILED(BuildGuideGrid(run));
  EngineLog_Stage("ICF end \n");  // for the second time, on purpose
  return POK;
}

Result DispDriver_PortraitSegPre(SegmentationRun& run, const PlaneImage& main, const CheckTimeInfo& budget) {
  run.evStart = TaskEvent_CreateOwned();
  run.evDone = TaskEvent_CreateOwned();
  if (!run.evStart || !run.evDone) return PERR_NO_MEMORY;
  RETURN_IF_FAILED(PrepareNetInputs(run, main));
  EngineLog_Stage("PSP end \n");
  // Copied before posting, since the task checks it between its stages.
  run.budget = budget;
  return PostTask(run, DoSegmentationTask);
}

}  // namespace

SegmentationRun::~SegmentationRun() {
  if (evStart) TaskEvent_Signal(evStart.get());  // a task that still waits for the images gives up
  // Members are destroyed after this body, so the wait keeps the task from using them too late. It
  // may last until the task has finished its remaining work.
  AwaitTask(*this);
}

Result Segmentation_Start(SegmentationRun& run, const PlaneImage& main, const CheckTimeInfo& budget) {
  run.schedule = ScheduleOf(run.engine);
  if (run.schedule == SegSchedule::kInline) return RunPortraitSegmentation(run, main);
  if (run.schedule == SegSchedule::kNetsBeside) return StartPortraitSegmentation(run, main);
  if (run.schedule == SegSchedule::kAllBeside) return DispDriver_PortraitSegPre(run, main, budget);
  return POK;
}

Result Segmentation_ImagesReady(SegmentationRun& run) {
  EngineContext& engine = run.engine;
  // Both masks must exist before the signal at the end, because the task of mode 2 writes to them
  // as soon as it wakes.
  RETURN_IF_FAILED(run.fullMask.allocateZeroed(engine.pMatGray.size()));
  RETURN_IF_FAILED(ImageMat_CreateFromSize(engine.pMatSegMask, engine.pMatGray.size(), IMT_U8C1));
  if (run.schedule == SegSchedule::kNone) View_Fill(engine.pMatSegMask.view(), 0);
  if (run.schedule == SegSchedule::kInline) return RestoreAndRefineMask(run, engine.pPoolBands.get());
  if (run.schedule != SegSchedule::kAllBeside) return POK;
  run.imagesReady = true;
  return TaskEvent_Signal(run.evStart.get());
}

Result Segmentation_BeforeMatching(SegmentationRun& run) {
  // Without a running task the mask is final by now, so the guide grid can be built during
  // matching.
  return run.isRunning() ? Result{POK} : PostTask(run, BuildGuideGrid);
}

Result Segmentation_AfterMatching(SegmentationRun& run) { return run.isRunning() ? Result{POK} : AwaitTask(run); }

Result Segmentation_CollectNets(SegmentationRun& run) {
  if (run.schedule != SegSchedule::kNetsBeside) return POK;
  // Completes the nets' masks and frees the task slot, which the guide grid takes over below.
  RETURN_IF_FAILED(AwaitTask(run));
  RETURN_IF_FAILED(RestoreAndRefineMask(run, run.engine.pPoolBands.get()));
  return PostTask(run, BuildGuideGrid);
}

Result Segmentation_AwaitMask(SegmentationRun& run) {
  if (run.schedule != SegSchedule::kAllBeside) return POK;
  // Call it only after Start and ImagesReady have returned POK; otherwise the task may be missing
  // or still waiting for the images, and this wait has no end.
  TaskEvent_Wait(run.evDone.get(), kWaitForever);
  return run.maskResult;
}

Result Segmentation_AwaitGuide(SegmentationRun& run) { return AwaitTask(run); }

}  // namespace zeph
