// Small operations that the level steps share.
#pragma once

#include <array>
#include <cstdint>

#include "base/owners.h"
#include "base/task_pool.h"

namespace zeph {

using LevelLookup = std::array<uint8_t, 256>;

/// Allocates uninitialised planes of one size.
template <typename... Planes>
[[nodiscard]] Result LevelPlanes_Allocate(Size size, MemMgr* memory, Planes&... planes) {
  return ((planes.allocate(size, memory) == POK) && ...) ? POK : PERR_NO_MEMORY;
}

/// dst = table[src] within the size of `src`, which may be `dst`.
void LevelPlanes_Lookup(TaskPool* pool, ConstView<uint8_t> src, View<uint8_t> dst, const LevelLookup& table);

/// log(1 + 0.6 * stretch * i / 255) to the base 1.6, times 255: a fast rise that saturates at i = 255 / stretch.
LevelLookup LevelLookup_LogRamp(double stretch);

}  // namespace zeph
