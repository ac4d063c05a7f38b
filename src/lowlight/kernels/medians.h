// The medians that remove impulse noise from the frames. Each filters `plane` in place by way of `scratch`, which has
// a pitch of its own; when that is smaller than the plane they allocate one. After PERR_NO_MEMORY the plane is
// unchanged.
#pragma once

#include "base/task_pool.h"
#include "base/view.h"

namespace zeph {

/// The square, with replicated borders.
Result LowLight_Median3x3(MemMgr* memory, TaskPool* pool, View<uint8_t> plane, View<uint8_t> scratch);

/// Crosses that are 3, 5 and 7 pixels across. Borders are mirrored about the edge sample, except that the longer two
/// replace a row below the plane by one from higher up: the row as far above the centre, or the row six above.
Result LowLight_MedianCross3(MemMgr* memory, TaskPool* pool, View<uint8_t> plane, View<uint8_t> scratch);
Result LowLight_MedianCross5(MemMgr* memory, TaskPool* pool, View<uint8_t> plane, View<uint8_t> scratch);
Result LowLight_MedianCross7(MemMgr* memory, TaskPool* pool, View<uint8_t> plane);

}  // namespace zeph
