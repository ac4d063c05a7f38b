#pragma once

#include "engine/drivers/disparity/depth_camera.h"

namespace zeph {

/// Finds how depth codes convert to disparities: the scale from the stereo calibration, the offset from the model's
/// corners. Then fills the prior, or with too few usable corners clears pDepthMapIn and pIRMapIn.
Result DispDriver_ReprojectionStats(EngineContext& engine, Size working, const RectRefineOutput& model,
                                    DepthCamImages& images);

}  // namespace zeph
