// Reductions with binomial smoothing, rounded to nearest. The destination is at most the reduced size of the source,
// rounded up (else PERR_INVALID_ARG). After PERR_NO_MEMORY nothing has been written.
#pragma once

#include "base/task_pool.h"
#include "base/view.h"

namespace zeph {

/// Halves interleaved chroma with 1-2-1. Rows are mirrored about the edge row, but the edge column is repeated.
Result LowLight_PyrDownWide(MemMgr* memory, TaskPool* pool, ConstView<Pixel2> src, View<Pixel2> dst);

/// Keeps every fourth row and column, smoothed with 1-4-6-4-1. Borders are mirrored about the edge sample.
Result LowLight_PyrDownQuarter(MemMgr* memory, TaskPool* pool, ConstView<uint8_t> src, View<uint8_t> dst);

}  // namespace zeph
