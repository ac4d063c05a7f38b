#pragma once

#include "base/task_pool.h"
#include "zephlens.h"

namespace zeph {

/// Removes blotches: denoises the image at an eighth, a quarter and half of its size, each time handing what changed
/// down to the next finer level. The finest detail stays. It works on `src` in place, or on a copy of it in `dst`.
///
/// A strength that is not positive leaves its component alone. PERR_UNSUPPORTED unless the format is a frame format
/// with a luma plane. After PERR_NO_MEMORY nothing has been filtered.
Result LowLight_MultiScaleRangeFilter(MemMgr* memory, TaskPool* pool, const PlaneImage& src, const PlaneImage* dst,
                                      float lumaStrength, float chromaStrength);

}  // namespace zeph
