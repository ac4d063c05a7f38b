// The mean of a square window of 8-bit pixels, borders replicated. It truncates: for a radius of 1 or more, a flat
// plane of p comes out as p - 1. `dst` has the size of `src` and does not overlap it. The running sums, also of
// squares, are those of base/box_sum.h. The only failure is PERR_NO_MEMORY.
#pragma once

#include "base/bands.h"
#include "base/box_sum.h"

namespace zeph {

/// Writes only `rows` of `dst`.
inline Result Fusion_BoxFilterBand(MemMgr* memory, ConstView<uint8_t> src, View<uint8_t> dst, int radius,
                                   RowRange rows) {
  return BoxMean_Rows(src, dst, radius, BoxRounding::kTruncate, rows, memory);
}

/// On the calling thread.
inline Result Fusion_BoxFilterWhole(MemMgr* memory, ConstView<uint8_t> src, View<uint8_t> dst, int radius) {
  return Fusion_BoxFilterBand(memory, src, dst, radius, {0, src.height});
}

inline Result Fusion_BoxFilter(MemMgr* memory, TaskPool* pool, ConstView<uint8_t> src, View<uint8_t> dst, int radius) {
  return RunBands(pool, src.height,
                  [&](RowRange rows) { return Fusion_BoxFilterBand(memory, src, dst, radius, rows); });
}

}  // namespace zeph
