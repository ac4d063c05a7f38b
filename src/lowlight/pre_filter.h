#pragma once

#include "base/task_pool.h"
#include "lowlight/common/context.h"

namespace zeph {

/// Median-filters the luma of every frame in place. Window 3 takes the box (method 0) or the cross (method 1), windows
/// 5 and 7 a cross; anything else, and packed frames, are left alone. `scratch` has the frames' size, or is empty.
Result LowLight_PreFilter(MemMgr* memory, TaskPool* pool, const LowLightFrameList& frames, int method, int window,
                          View<uint8_t> scratch);

}  // namespace zeph
