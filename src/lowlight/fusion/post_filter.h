// Restores some detail in a merged luma plane. Planes are of one size and do not overlap.
#pragma once

#include "base/owners.h"
#include "base/task_pool.h"

namespace zeph {

/// The median of three neighbouring vertical medians, which is not the median of all nine. Rows are replicated; the
/// first and last column keep their vertical median. PERR_NO_MEMORY.
Result Fusion_Median3x3(TaskPool* pool, ConstView<uint8_t> src, View<uint8_t> dst);

/// Adds the band between that median and its box mean of radius `sigma` / 3. Differences well below `sigma` count as
/// noise, larger ones are added with a gain of `gainBase` / 96, but by at most `cap` levels. PERR_UNSUPPORTED when
/// `dst` is missing or is `src`; PERR_NO_MEMORY.
Result Fusion_PostFilter(MemMgr* memory, TaskPool* pool, ConstView<uint8_t> src, View<uint8_t> dst, int gainBase,
                         int sigma, int cap);

}  // namespace zeph
