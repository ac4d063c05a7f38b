// The fusion's entry: a burst becomes one picture.
#pragma once

#include "base/task_pool.h"
#include "lowlight/fusion/state.h"

namespace zeph {

/// Chooses a reference, drops blurred frames, and merges the rest onto the reference; when only one frame is left, it
/// is denoised instead. `state` brings the settings and receives the results.
///
/// The frames are of one size and frame format, and serve as scratch. The output has their size, and their format or
/// one that the enhancer admits for it. The context gives the memory and, optionally, the subject's mask at any size.
///
/// PERR_INVALID_ARG for a null argument, or for a mask with frames below 1080 x 720; PERR_UNSUPPORTED for a mask that
/// is not GRAY; PERR_NO_MEMORY.
Result Fusion_Run(const LowLightContext* context, TaskPool* pool, const LowLightFrameList* frames,
                  const PlaneImage* output, FusionState* state);

}  // namespace zeph
