// Carrying the matcher's results from the rectified grid back into the main image's geometry, at the working size.
//
// Each pixel is written as a 2 x 2 block where the scaled main maps point. Where blocks overlap, the pixel that comes
// later in row order wins; what no block reaches is 0. Sources and destinations are turned by the degree, the maps are
// not. A degree that is no right angle does nothing, and succeeds.
#pragma once

#include "base/result.h"
#include "base/view.h"
#include "engine/context/engine_context.h"

namespace zeph {

/// Four planes of one size.
struct MatchResultPlanes {
  View<uint8_t> disparity;
  View<int32_t> confidence;
  View<uint8_t> sideA;
  View<uint8_t> sideB;
};

/// In place. PERR_INVALID_ARG unless the planes have the size of the turned maps; PERR_NO_MEMORY. A failure changes
/// nothing.
Result Rectify_ApplyWarp(const EngineContext& engine, const MatchResultPlanes& planes, int degree);

/// From the diagonal canvas, of which only the row spans in pDiagMap2 are carried, to planes of the working size.
Result Rectify_ApplyWarpDiagonal(const EngineContext& engine, const MatchResultPlanes& src,
                                 const MatchResultPlanes& dst, int degree);

}  // namespace zeph
