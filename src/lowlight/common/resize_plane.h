#pragma once

#include "base/task_pool.h"
#include "base/view.h"

namespace zeph {

/// Bilinear resize with 7-bit weights, truncating. The first pixels of both planes coincide (there is no half-pixel
/// centring) and the last column and row repeat. PERR_INVALID_ARG for an empty source. The planes must not overlap.
Result LowLight_ResizePlane(TaskPool* pool, ConstView<uint8_t> src, View<uint8_t> dst);

}  // namespace zeph
