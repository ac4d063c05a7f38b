// EPRT refines the rectification on the capture itself and samples the pair anew; CDM matches it and carries the
// result back to the grid of the rectified images.
#pragma once

#include "engine/drivers/disparity/working_images.h"
#include "stereo/stereo.h"

namespace zeph {

/// The preset of the engine's matching mode, with its cost kind.
Result DispDriver_GetMatchParams(const EngineContext& engine, int32_t mode, StereoMatchParam& param);

/// Fills run.match. Logs both stages, and checks the budget after each.
Result DispDriver_RectifyAndMatch(DisparityRun& run);

/// Allocates and fills `result` at the size of the canvas.
Result DispDriver_RectifyAndMatchDiagonal(DisparityRun& run, const CanvasMasks& masks, MatchResult& result);

}  // namespace zeph
