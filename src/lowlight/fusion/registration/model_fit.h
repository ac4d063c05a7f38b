// Turns one frame's point pairs into its motion.
#pragma once

#include "lowlight/fusion/registration/coarse_grid.h"
#include "lowlight/fusion/registration/fine_grid.h"

namespace zeph {

/// What the fits of all frames share. They only read it.
struct RegModelFit {
  RegModelKind kind = RegModelKind::kHomography;
  float globalThreshold = 0.5f;  ///< in pixels
  Size frame;
  ConstView<uint8_t> mask;  ///< may be empty
  CellFlags flags;
};

/// Writes the cells of a large frame and the global model of any other. PERR_INVALID_ARG for under kMinFitPairs
/// pairs; PERR_BAD_STATE or kGridNoGlobalModel when they share no motion; PERR_NO_MEMORY or std::bad_alloc.
Result RegModelFit_Fit(const RegModelFit& fit, TaskPool* pool, RegPairs pairs, FusionMotion& motion);

}  // namespace zeph
