// The reference's side of the tracker: everything about a keypoint's window that does not change from frame to frame.
#pragma once

#include <span>

#include "lowlight/fusion/registration/points.h"
#include "lowlight/fusion/registration/pyramid.h"

namespace zeph {

/// One keypoint on one level. All zero for a window that lies off the level.
struct LkTemplate {
  using Samples = std::array<std::array<int16_t, kLkWindow>, kLkWindow>;

  Samples intensity;  ///< with 5 fractional bits
  Samples dx;
  Samples dy;
  float g11, g12, g22;  ///< the sums of the gradients' products, times kLkSumScale
  float determinant;
  float minEigenvalue;  ///< per pixel of the window
};

/// By LkLevel, one template for each keypoint.
using LkTemplates = std::array<Buffer<LkTemplate>, kLkFull + 1>;

/// `positions` count from the base level's inner view. PERR_NO_MEMORY.
Result Lk_PrepareTemplates(MemMgr* memory, TaskPool* pool, const LkPyramid& pyramid,
                           std::span<const RegPoint> positions, LkTemplates& templates);

}  // namespace zeph
