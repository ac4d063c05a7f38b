// From the depth camera's images as the caller gives them to the core engine's inputs.
#pragma once

#include "api/session.h"

namespace zeph {

/// Brings the depth image, and the infrared one if given, into the view of `main`, and keeps them in `setup` for this
/// and all later captures. Any failure clears bDepthCamUsed and drops the images.
Result VLM_ZEPH_AligToF(DepthCameraSetup& setup, const PlaneImage* main, const PlaneImage* depth, const PlaneImage* ir);

/// Gives the engine the aligned images, or tells it to do without those that it may still hold.
void ZEPH_HandOverDepthCamera(const DepthCameraSetup& setup, EngineContext* engine);

}  // namespace zeph
