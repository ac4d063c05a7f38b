// Which cells of the three grids belong to the masked subject.
#pragma once

#include <array>

#include "base/task_pool.h"
#include "base/view.h"
#include "lowlight/fusion/motion.h"

namespace zeph {

inline constexpr int kCoarseGrid = 3;
inline constexpr int kMediumGrid = 6;

/// Row-major; true where more than 30 % of the cell is foreground.
struct CellFlags {
  std::array<bool, kCoarseGrid * kCoarseGrid> coarse{};
  std::array<bool, kMediumGrid * kMediumGrid> medium{};
  std::array<bool, kFusionCells> fine{};
};

/// An empty mask has no foreground.
CellFlags Fusion_MaskCoverage(TaskPool* pool, ConstView<uint8_t> mask);

}  // namespace zeph
