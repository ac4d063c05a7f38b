// Merges registered frames into one. The output is cut into tiles; for each, every frame is warped into place and the
// frames are averaged from the coarsest pyramid level to the finest, with weights that fall where a frame departs from
// the reference.
#pragma once

#include <span>

#include "base/task_pool.h"
#include "lowlight/fusion/motion.h"
#include "lowlight/fusion/state.h"

namespace zeph {

/// Everything here is at the size of the merge's output, which for a half-size merge is half that of the run.
struct FusionMergeInput {
  std::span<const PlaneImage> frames;     ///< 1 to 12 of one size and format: NV12, NV21 or I420
  std::span<const FusionMotion> motions;  ///< one for each frame; the reference's is the identity
  int grid = 1;                           ///< 1 follows the global models, kFusionGrid those of the cells
  int reference = 0;
  Rect valid{};                 ///< coarse levels are smoothed outside it
  ConstView<uint8_t> foreMask;  ///< optional; moving areas are not filled where it is 255
  View<uint8_t> weightMap;      ///< optional; receives the mean weight of the other frames, less 1
};

/// Reads these settings of `state`: fNoise, lIntensity, lLayerNum, lWarpMode, lMovingProcMethod, lStrongNoiseMethod and
/// the two of the chroma pre-filter. `output` has even sides of at least 64 and shares no pixels with a frame. It has
/// the frames' format, but NV12 and NV21 may be mixed. Any model is safe, also one that is not finite.
/// PERR_INVALID_ARG, PERR_UNSUPPORTED for another format, PERR_NO_MEMORY.
Result Fusion_Merge(MemMgr* memory, TaskPool* pool, const FusionMergeInput& input, const FusionState& state,
                    const PlaneImage& output);

}  // namespace zeph
