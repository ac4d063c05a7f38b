// Rectifying and shrinking the camera frames in one pass: each output pixel is the mean of the 2 x 2 block whose top
// left sample the map names, truncated.
#pragma once

#include "base/result.h"
#include "base/view.h"
#include "engine/context/engine_context.h"

namespace zeph {

struct RectifiedPlanes {
  View<uint8_t> mainY;  ///< of the main maps' size
  View<Pixel2> mainUV;  ///< V first; of the same size, or half of it each way without `fullChroma`
  View<uint8_t> auxY;   ///< of the aux maps' size; brought to the brightness of mainY
};

/// The frames are NV21 or NV12, mirrored beyond their edges. PERR_INVALID_ARG without maps, or for a plane that is
/// missing or of the wrong size; PERR_BAD_STATE when the maps reach too far outside a frame.
Result Rectify_RunRSR(const EngineContext& engine, const PlaneImage& main, const PlaneImage& aux,
                      const RectifiedPlanes& output, bool fullChroma = true);

/// The same onto the diagonal canvas. What lies outside the row spans of the masks is 0; the frames are black beyond
/// their edges. PERR_NO_MEMORY too.
Result Rectify_RunRSRDiagonal(const EngineContext& engine, const PlaneImage& main, const PlaneImage& aux,
                              const RectifiedPlanes& output, bool fullChroma = true);

}  // namespace zeph
