// The segmentation's share of one disparity run: the nets (ADS), the mask's restoration and refinement (SRE) and the
// guide grid (ICF). The driver calls the functions below in their order; the engine's parallel mode decides which of
// them do something, and how much happens on pPoolAsync meanwhile:
//
//                    no face     mode 0        mode 1             mode 2
//   Start            -           ADS           posts ADS          posts ADS, SRE, ICF
//   ImagesReady      -           SRE           -                  lets SRE begin
//   BeforeMatching   posts ICF   posts ICF     -                  -
//   AfterMatching    awaits ICF  awaits ICF    -                  -
//   CollectNets      -           -             SRE, posts ICF     -
//   AwaitMask        -           -             -                  awaits SRE
//   AwaitGuide       -           -             awaits ICF         awaits ICF
//
// Each returns the first failure of what it ran or awaited. The results are `fullMask`, the hand masks, and the
// engine's pMatSegMask and pGuideGrid.
#pragma once

#include "detect/segment/net_inputs.h"

namespace zeph {

enum class SegSchedule { kNone, kInline, kNetsBeside, kAllBeside };

/// No task outlives it.
struct SegmentationRun {
  explicit SegmentationRun(EngineContext& context) : engine(context) {}
  SegmentationRun(const SegmentationRun&) = delete;
  ~SegmentationRun();

  /// Whether the nets run beside the driver.
  bool isRunning() const { return schedule == SegSchedule::kNetsBeside || schedule == SegSchedule::kAllBeside; }

  EngineContext& engine;
  SegSchedule schedule = SegSchedule::kNone;
  PortraitSegJob portrait;
  HandSegJobs hands;
  ImageMat turnedPortraitMask;  ///< the net's, in the processing orientation
  Plane<uint8_t> fullMask;      ///< of the working images' size; all 0 without a face

  // The one task that may be outstanding.
  Result (*taskBody)(SegmentationRun&) = nullptr;
  int32_t taskId = -1;
  Result taskResult = POK;

  // Mode 2 only.
  Owned<TaskEvent> evStart;  ///< publishes `imagesReady`, the working images and the turned boxes
  Owned<TaskEvent> evDone;   ///< publishes `maskResult` and the masks
  bool imagesReady = false;
  Result maskResult = POK;
  CheckTimeInfo budget;  ///< the task's own copy
};

/// After LoadFaceBodyInfo. `main` is a valid NV21 or NV12 image.
Result Segmentation_Start(SegmentationRun& run, const PlaneImage& main, const CheckTimeInfo& budget);

/// Once pMatGray, pMatUV and pMatBgr are written and the boxes turned. They then stay as they are until AwaitGuide.
Result Segmentation_ImagesReady(SegmentationRun& run);

Result Segmentation_BeforeMatching(SegmentationRun& run);
Result Segmentation_AfterMatching(SegmentationRun& run);
Result Segmentation_CollectNets(SegmentationRun& run);

/// From here on the masks may be read.
Result Segmentation_AwaitMask(SegmentationRun& run);

/// From here on the grid may be used.
Result Segmentation_AwaitGuide(SegmentationRun& run);

}  // namespace zeph
