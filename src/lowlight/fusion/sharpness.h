// How sharp a frame is, compared with others of the same scene.
#pragma once

#include "base/plane_image.h"
#include "base/result.h"

namespace zeph {

enum class FusionScoreMode { kCallingThread, kFourThreads };

/// The sum of the strongest 5 % of the luma gradients, halved, in the middle 2560 x 1920 pixels at quarter size. It is
/// 0 for anything but a frame format or GRAY. The mode does not change it.
Result Fusion_SharpnessScore(const PlaneImage& frame, uint32_t& score,
                             FusionScoreMode mode = FusionScoreMode::kCallingThread);

}  // namespace zeph
