// Measures noise as the variance of the luma about its local mean, where that mean is flat.
#pragma once

#include <span>

#include "base/owners.h"
#include "base/task_pool.h"

namespace zeph {

/// `bandNoise` receives a variance for each of its 1 to 256 equal ranges of brightness, and `noise` their mean by
/// sample count. A range with too few samples takes that mean; when all have too few it is 0. The local mean spans
/// 7 x 7 pixels, or 11 x 11 with `wideWindow`; as it truncates, a constant plane gives 1. PERR_NO_MEMORY.
Result Fusion_EstimateNoise(MemMgr* memory, TaskPool* pool, ConstView<uint8_t> luma, float& noise,
                            std::span<float> bandNoise, bool wideWindow = false);

}  // namespace zeph
