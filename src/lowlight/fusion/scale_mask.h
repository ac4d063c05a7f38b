#pragma once

#include "base/owners.h"
#include "base/task_pool.h"

namespace zeph {

/// Allocates `scaled` and fills it with the nearest sample above and to the left, each axis by its own ratio.
Result Fusion_ScaleMask(MemMgr* memory, TaskPool* pool, ConstView<uint8_t> mask, Size size, Plane<uint8_t>& scaled);

}  // namespace zeph
