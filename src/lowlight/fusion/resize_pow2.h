#pragma once

#include "base/task_pool.h"
#include "base/view.h"

namespace zeph {

/// Enlarges by 2^upShift with rounded linear blends, or reduces by 2^downShift by picking samples. One shift is 0 and
/// the other 1 or 2, else PERR_UNSUPPORTED. Each side of the larger plane, divided by that of the smaller and rounded
/// down, is the factor, else PERR_INVALID_ARG. The last source column and row blend toward the one before them, and
/// whatever lies beyond factor x source repeats the last computed column or row.
Result Fusion_ResizePow2(TaskPool* pool, ConstView<uint8_t> src, View<uint8_t> dst, int upShift, int downShift);

}  // namespace zeph
