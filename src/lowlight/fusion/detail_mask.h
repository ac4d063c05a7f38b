// Where sharpening is welcome: the mask is 0 in flat dark areas, in which it would only lift noise, and 254 in textured
// or bright ones.
#pragma once

#include "base/task_pool.h"
#include "engine/image/owned_image.h"

namespace zeph {

/// Works at quarter size, on windows of `radius` full-size pixels. `strength` (Q10) bends the response to slight
/// texture. `mask` has the size of `luma`, at least 16 x 16. PERR_NO_MEMORY.
Result Fusion_DetailMask(MemMgr* memory, TaskPool* pool, ConstView<uint8_t> luma, View<uint8_t> mask, int radius,
                         int strength);

/// The mask of a run's reference frame, with the usual settings. `mask` is allocated unless it has that size already.
Result Fusion_StoreDetailMask(MemMgr* memory, TaskPool* pool, const PlaneImage& reference, OwnedImage& mask);

}  // namespace zeph
