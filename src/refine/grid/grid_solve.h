// The edge-aware solve. Each vertex of a guide grid gets the disparity that balances the weighted mean of its pixels
// against agreement with its neighbours, and every pixel takes its vertex's value.
#pragma once

#include "refine/grid/guide_grid.h"

namespace zeph {

/// Closes the holes of `disparity` and solves it in place. Confidences are Q14, at least 1, and read as unsigned.
/// `lowLight` halves the usual smoothness, for later solves on this grid too. PERR_INVALID_ARG, with nothing changed,
/// for a grid that is null or of another size; PERR_NO_MEMORY.
Result DispRefine_SolveOnGrid(TaskPool* pool, GuideGrid* grid, ConstView<int32_t> confidence, View<uint8_t> disparity,
                              bool lowLight);

/// The solve alone, in which a 0 is a value like any other. Results are truncated. PERR_NO_MEMORY.
Result DispRefine_SplatToGrid(TaskPool* pool, const GuideGrid& grid, ConstView<int32_t> confidence,
                              View<uint8_t> disparity);

}  // namespace zeph
