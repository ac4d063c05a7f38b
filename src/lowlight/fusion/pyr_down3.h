#pragma once

#include "base/task_pool.h"
#include "base/view.h"

namespace zeph {

/// Halves a plane with 1-2-1 each way, rounded; borders are mirrored about the edge sample. `dst` is at most half of
/// `src`, rounded up (else PERR_INVALID_ARG). PERR_NO_MEMORY.
Result Fusion_PyrDown3(MemMgr* memory, TaskPool* pool, ConstView<uint8_t> src, View<uint8_t> dst);

}  // namespace zeph
