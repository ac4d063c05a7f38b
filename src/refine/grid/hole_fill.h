// Closing the holes (zeros) of a disparity map before it is solved.
#pragma once

#include "base/task_pool.h"
#include "base/view.h"

namespace zeph {

/// A short run of holes at either end of a column, and then of a row, takes the value that it runs into.
void DispRefine_FillColumnEnds(View<uint8_t> disparity);

/// Each hole takes a far value from its border, since most holes are background that one camera could not see. One
/// without a border takes `farLevel`. PERR_NO_MEMORY.
Result DispRefine_LabelHoles(View<uint8_t> band, uint8_t farLevel);

/// Both of the above. With a pool each of four bands judges its own part of a hole.
Result DispRefine_FillHoles(TaskPool* pool, View<uint8_t> disparity);

}  // namespace zeph
