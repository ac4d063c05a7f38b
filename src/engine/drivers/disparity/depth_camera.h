// The depth camera's images on their way to the matcher: split into bytes, carried through the same rectification as
// the main image, and calibrated against the tracked corners.
#pragma once

#include "calib/online/refine.h"
#include "engine/context/engine_context.h"
#include "stereo/depth_camera/fusion_state.h"

namespace zeph {

/// Of the depth image's size, turned by the run's degree. Empty unless they take part.
struct DepthCamImages {
  Plane<uint8_t> depthCodes;
  Plane<uint8_t> confidenceCodes;
  Plane<uint8_t> prior;
  Plane<uint8_t> ir;
  DepthConversion conversion{1000, 0};
  int32_t priorOffset = 0;  ///< the prior is the disparity plus this
};

/// Decides pDepthMapIn and pIRMapIn, and brings those images to the rectified grid. PERR_BAD_STATE when the
/// rectification reaches too far outside them.
Result DispDriver_PrepareDepthImages(EngineContext& engine, int degree, DepthCamImages& images);

/// Carries them on to the refined grid of a `working` size, and derives the prior. Too few corners with a depth are no
/// failure: they switch both images off.
Result DispDriver_FitDepthImages(EngineContext& engine, Size working, const RectRefineOutput& model,
                                 DepthCamImages& images);

/// It points into both records.
DepthCamInput DispDriver_DescribeDepthImages(const EngineContext& engine, int degree, const DepthCamImages& images);

/// Takes the prior from the refined grid back to the rectified one.
Result DispDriver_WarpPriorBack(TaskPool* pool, Size working, const Mat3D& homography, DepthCamImages& images);

}  // namespace zeph
