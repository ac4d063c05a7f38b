// One call of a disparity driver, and the steps that both drivers take.
#pragma once

#include "calib/resample/back_warp.h"
#include "detect/segment/stages.h"
#include "engine/drivers/disparity/depth_camera.h"
#include "refine/refine.h"

namespace zeph {

/// What the matcher leaves, and the range that its levels span.
struct MatchResult {
  Plane<uint8_t> disparity;
  Plane<int32_t> confidence;
  Plane<uint8_t> sideA;
  Plane<uint8_t> sideB;
  int32_t mapScale = 0;
  int32_t mapOffset = 0;

  [[nodiscard]] Result allocate(Size size, MemMgr* memory);
  MatchResultPlanes planes() const { return {disparity, confidence, sideA, sideB}; }
};

struct DisparityRun {
  DisparityRun(EngineContext& context, const DisparityParam& capture)
      : engine(context), param(capture), segmentation(context) {}

  TaskPool* bands() const { return engine.pPoolBands.get(); }
  Size dispSize() const { return {engine.i32DispWidth, engine.i32DispHeight}; }

  EngineContext& engine;
  const DisparityParam& param;
  PlaneImage main{};  ///< valid, with their pitches filled in
  PlaneImage aux{};
  int degree = 0;  ///< the right angle by which everything is turned for processing

  // Of the working images' size.
  MatchResult match;
  Plane<uint8_t> subjectMarks;

  DepthCamImages depthCamera;

  SegmentationRun segmentation;
};

/// Checks the frames and runs `stages`. When it returns no task is running, the work memory is freed, and the engine
/// holds either the new map or the map of a failed run.
Result DisparityRun_Execute(EngineContext& engine, const PlaneImage* main, const PlaneImage* aux,
                            const DisparityParam& param, Result (*stages)(DisparityRun&));

/// Loads the boxes and sets the nets going.
Result DisparityRun_StartSegmentation(DisparityRun& run, const CheckTimeInfo& budget);

/// After RSR: turns the boxes, allocates the maps, and hands the working images to the segmentation.
Result DisparityRun_BeginProcessing(DisparityRun& run);

RefineMaps DisparityRun_Maps(const DisparityRun& run);

/// Sets lSubjectA and lSubjectB, and keeps the narrow structures that they announce; a depth camera then shows the gaps
/// between them.
Result DisparityRun_CorrectSubject(DisparityRun& run);

/// Only for HDR input.
Result DisparityRun_CorrectBurntOutRegions(DisparityRun& run);

/// These do nothing without a face, and without a hand.
Result DisparityRun_ApplyPortraitMask(DisparityRun& run, bool keepSegmentation);
Result DisparityRun_FillHands(DisparityRun& run);

/// DBF.
Result DisparityRun_Solve(DisparityRun& run);

/// Gives the engine the map, its statistics and the faces, in the caller's orientation. A `stageLine` is logged as soon
/// as the statistics are in, before anything is turned.
Result DisparityRun_PublishMap(DisparityRun& run, const char* stageLine = nullptr);

}  // namespace zeph
