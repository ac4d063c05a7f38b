// Low-pass pyramids made with the Daubechies-4 scaling filter. Borders are mirrored about the edge sample.
//
// The caller allocates the levels. Level 0 has half the size of the source and each further level half that of the one
// before, rounded either way; a larger level gives PERR_INVALID_ARG. Row buffers can fail with PERR_NO_MEMORY.
#pragma once

#include <span>

#include "base/task_pool.h"
#include "base/view.h"

namespace zeph {

/// An 8-bit pyramid of unit gain.
Result LowLight_BuildD4Pyramid(MemMgr* memory, TaskPool* pool, ConstView<uint8_t> src,
                               std::span<const View<uint8_t>> levels);

/// A fixed-point pyramid: a constant c becomes about 2048 c at level 0, and doubles with each further level. Sums are
/// taken in 32 bits, which suffices for two levels.
Result LowLight_D4Decompose(MemMgr* memory, TaskPool* pool, ConstView<uint8_t> src,
                            std::span<const View<int32_t>> levels);

/// Enlarges the last level to full size and back to the scale of 8-bit pixels. The finer levels are overwritten on the
/// way. Where a level or `dst` is more than twice as large as the level below, the last column and row repeat.
Result LowLight_D4Reconstruct(MemMgr* memory, TaskPool* pool, std::span<const View<int32_t>> levels, View<int32_t> dst);

/// The same, but the result is SUBTRACTED from `luma`, with saturation. After a failure `luma` is unchanged.
Result LowLight_D4Reconstruct(MemMgr* memory, TaskPool* pool, std::span<const View<int32_t>> levels,
                              View<uint8_t> luma);

}  // namespace zeph
