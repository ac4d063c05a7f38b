// The steps between the levels of the range filter's pyramid. A coarser level has half the size, rounded up. A detail
// plane holds differences offset by 128; all results saturate. Every plane has its own pitch.
#pragma once

#include "base/task_pool.h"
#include "base/view.h"

namespace zeph {

/// Halves with 1-2-1 about the even positions, rounded, with replicated borders. PERR_NO_MEMORY.
Result LowLight_PlaneReduce2x(MemMgr* memory, TaskPool* pool, ConstView<uint8_t> src, View<uint8_t> dst);

/// The same for each channel of interleaved chroma.
Result LowLight_ChromaReduce2xSplit(MemMgr* memory, TaskPool* pool, ConstView<Pixel2> src, View<uint8_t> first,
                                    View<uint8_t> second);

/// Keeps the samples at the even positions and puts rounded means between them, first along the rows and then down the
/// columns. The last column and row of an even size repeat.
void LowLight_PlaneExpand2x(TaskPool* pool, ConstView<uint8_t> src, View<uint8_t> dst);

/// plane = plane - base + 128.
void LowLight_PlaneDetail(TaskPool* pool, View<uint8_t> plane, ConstView<uint8_t> base);

/// plane = plane + detail - 128.
void LowLight_PlaneAddDetail(TaskPool* pool, View<uint8_t> plane, ConstView<uint8_t> detail);
void LowLight_ChromaAddDetail(TaskPool* pool, View<Pixel2> pairs, ConstView<uint8_t> first, ConstView<uint8_t> second);

}  // namespace zeph
