// The border test: a frame that has moved far leaves a strip of the reference uncovered.
#pragma once

#include <span>

#include "lowlight/fusion/mat.h"
#include "lowlight/fusion/motion.h"

namespace zeph {

struct FusionCoverage {
  FusionVec<int> kept;  ///< rising; the reference is among them
  Rect valid{};         ///< the whole frame when only the reference is kept
};

/// Rejects each frame that leaves a strip of a sixth of the side less 32 pixels, so all frames with a side under 198,
/// or whose model maps the border to nowhere. `valid` follows the first frame that passes, not the worst, and ignores
/// strips of up to 8 pixels. `grid` is 1 for the global models or kFusionGrid. Throws std::bad_alloc.
FusionCoverage Fusion_TestBorders(std::span<const FusionMotion> motions, int reference, int grid, Size size);

}  // namespace zeph
