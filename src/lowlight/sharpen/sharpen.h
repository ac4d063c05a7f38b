// An unsharp mask whose gain grows with the local difference, so that it lifts edges and leaves noise alone.
#pragma once

#include "base/task_pool.h"
#include "base/view.h"

namespace zeph {

struct LowLightSharpenParam {
  int amount;  ///< the gain of large differences, in 1/128
  int window;  ///< the difference is taken to the box mean of radius window / 3, with replicated borders
  int sigma;   ///< differences well below this many levels count as noise
  int limit;   ///< the largest correction, in levels
};

/// A `mask` value k scales the correction by k / 256. The mask may be empty; one that is too low repeats its last row.
/// PERR_UNSUPPORTED when `dst` is null or is `src`, PERR_INVALID_ARG for other sizes or a negative window. After
/// PERR_NO_MEMORY nothing has been written.
Result LowLight_Sharpen(MemMgr* memory, TaskPool* pool, ConstView<uint8_t> src, View<uint8_t> dst,
                        const LowLightSharpenParam& param, ConstView<uint8_t> mask = {});

}  // namespace zeph
