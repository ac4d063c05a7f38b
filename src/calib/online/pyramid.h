// The image pyramids of the feature tracker.
#pragma once

#include <array>
#include <cstdint>

#include "base/owners.h"

namespace zeph {

/// Level 0 is the caller's plane; every further level halves the one before, rounding up.
struct TrackerPyramid {
  /// No side can be halved more often than this and still exceed a window.
  static constexpr int kMaxLevels = 32;

  std::array<ConstView<uint8_t>, kMaxLevels> levels;
  Buffer<uint8_t> storage;
};

/// Builds levels 0 to `maxLevel`. PERR_INVALID_ARG unless each is larger than `window`, which is at least 3 x 3, both
/// ways; or PERR_NO_MEMORY.
Result RectRefine_BuildPyramid(MemMgr* memory, ConstView<uint8_t> plane, Size window, int maxLevel,
                               TrackerPyramid& pyramid);

/// Halves a plane of at least 3 x 3 with the kernel 1-4-6-4-1, mirrored at the edges.
Result RectRefine_PyrDown(MemMgr* memory, ConstView<uint8_t> src, View<uint8_t> dst);

}  // namespace zeph
