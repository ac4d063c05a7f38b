#pragma once

#include <span>

#include "base/task_pool.h"
#include "lowlight/fusion/state.h"

namespace zeph {

/// Registers the 4:2:0 frames to the reference, leaves out those that have moved too far, and merges the rest into
/// `output`; when none is left, that is a copy of the reference. With `state.lStrongNoiseMethod`, two-plane frames
/// whose sides are multiples of 4 are merged at half size and enlarged again. `foreMask` is empty or of the frames'
/// size. Sets `state.rcValid` and `state.imgDetailMask`. Throws std::bad_alloc.
Result Fusion_RegisterAndMerge(MemMgr* memory, TaskPool* pool, std::span<const PlaneImage> frames, int reference,
                               ConstView<uint8_t> foreMask, FusionState& state, const PlaneImage& output);

}  // namespace zeph
