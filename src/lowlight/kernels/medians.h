// The medians that remove impulse noise from the frames. Each filters `plane` in place by way of `scratch`, which has
// at least its size and a pitch of its own, or is empty. After PERR_NO_MEMORY the plane is unchanged.
#pragma once

#include "base/task_pool.h"
#include "base/view.h"

namespace zeph {

Result LowLight_Median3x3(MemMgr* memory, TaskPool* pool, View<uint8_t> plane, View<uint8_t> scratch);
Result LowLight_MedianCross3(MemMgr* memory, TaskPool* pool, View<uint8_t> plane, View<uint8_t> scratch);
Result LowLight_MedianCross5(MemMgr* memory, TaskPool* pool, View<uint8_t> plane, View<uint8_t> scratch);
Result LowLight_MedianCross7(MemMgr* memory, TaskPool* pool, View<uint8_t> plane);

}  // namespace zeph
