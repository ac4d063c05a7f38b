// Which frame is the reference, and which others are worth merging onto it.
#pragma once

#include <span>

#include "base/task_pool.h"
#include "lowlight/fusion/state.h"

namespace zeph {

struct FusionChoice {
  int reference = 0;
  int dropCandidate = -1;  ///< the least sharp frame, or -1
};

/// Scores the frames into `state.lSharpness`, and picks the first of the sharpest among those in `state.lFrameUsed`.
Result Fusion_ChooseReference(TaskPool* pool, std::span<const PlaneImage> frames, FusionState& state,
                              FusionChoice& choice);

struct FusionSelection {
  FusionVec<int> frames;  ///< indices into the burst, rising; never empty
  int reference = 0;      ///< a position in `frames`
};

/// Drops frames that are clearly less sharp than the reference, from six frames on also the drop candidate, and then
/// all but the `lInputImgNumber` sharpest. That last cut hands the reference on to the last frame that is as sharp,
/// unless it has to choose between equals: then it keeps the reference and the earliest others. Updates `lFrameUsed`
/// and `lFeatureSlot`. Throws std::bad_alloc.
FusionSelection Fusion_SelectFrames(FusionState& state, int frameCount, FusionChoice choice);

}  // namespace zeph
