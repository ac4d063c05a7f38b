// The first level of the grid fit: decides whether one model explains the frame, and otherwise fits 3 x 3 cells.
#pragma once

#include "lowlight/fusion/registration/cell_flags.h"
#include "lowlight/fusion/registration/fits.h"

namespace zeph {

enum : Result {
  kGridNoGlobalModel = 0x7001,
  kGridUseGlobalModel = 0x7002,  ///< no failure: the cells need not, or cannot, be fitted one by one
};

/// Finds the cell of a reference position.
class GridCells {
 public:
  /// Cells have the frame's sides over `divisor`, which is a little less than `side` so that they cover it.
  GridCells(Size frame, int side, double divisor);

  /// Row-major, and always within the grid.
  int operator()(RegPoint point) const;

 private:
  int side_;
  float perPixelX_, perPixelY_;
};

struct CoarseModels {
  RegModel global;  ///< affine
  std::array<RegModel, kCoarseGrid * kCoarseGrid> cells;
  std::optional<RegModel> foreground;  ///< only with a mask
};

/// On success `pairs` keeps those that the models explain. kGridUseGlobalModel leaves only `models.global` meaningful.
/// PERR_INVALID_ARG for under kMinFitPairs pairs; kGridNoGlobalModel; PERR_NO_MEMORY or std::bad_alloc.
Result Grid_FitCoarse(TaskPool* pool, ConstView<uint8_t> mask, const CellFlags& flags, Size frame, RegPairs& pairs,
                      CoarseModels& models);

}  // namespace zeph
