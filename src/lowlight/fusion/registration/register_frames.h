// Finds how each frame lies against the reference.
#pragma once

#include <span>

#include "base/task_pool.h"
#include "lowlight/fusion/motion.h"
#include "lowlight/fusion/state.h"

namespace zeph {

/// `motions` has a new record for each frame; the reference, and a frame that cannot be fitted, keep the identity. The
/// grid is that of Fusion_GridSize. `foreMask` is empty or has the frames' size, and needs the full grid (else
/// PERR_INVALID_ARG). PERR_NO_MEMORY.
Result Fusion_RegisterFrames(MemMgr* memory, TaskPool* pool, std::span<const PlaneImage> frames, int reference,
                             ConstView<uint8_t> foreMask, FusionState& state, std::span<FusionMotion> motions);

}  // namespace zeph
