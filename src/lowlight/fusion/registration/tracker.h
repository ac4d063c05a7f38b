// Follows the reference's keypoints into the other frames: Lucas-Kanade with fixed templates, from coarse to fine.
#pragma once

#include "lowlight/fusion/registration/cell_flags.h"
#include "lowlight/fusion/registration/templates.h"

namespace zeph {

/// Once prepared it is only read, so frames can be tracked side by side.
struct RegTracker {
  int scale = 1;                  ///< 1 or kLkQuarterScale
  FusionVec<RegPoint> positions;  ///< of the keypoints, in the base level's inner view
  LkTemplates templates;
};

/// Detects the keypoints and samples their windows. `mask` may be empty. PERR_INVALID_ARG for an empty or too small
/// reference; PERR_NO_MEMORY or std::bad_alloc.
Result RegTracker_PrepareReference(RegTracker& tracker, MemMgr* memory, TaskPool* pool, const PlaneImage& reference,
                                   ConstView<uint8_t> mask, const CellFlags& flags);

/// A pair for each keypoint that could be followed, in full-size pixels. `pyramid` is laid out for the tracker's scale.
/// PERR_NO_MEMORY or std::bad_alloc.
Result RegTracker_TrackFrame(const RegTracker& tracker, TaskPool* pool, const PlaneImage& frame, LkPyramid& pyramid,
                             FusionVec<RegPair>& pairs);

}  // namespace zeph
