// One tile's road: place the frames, build their pyramids, merge from the coarsest level to the finest.
#pragma once

#include "lowlight/fusion/merge/level_merge.h"
#include "lowlight/fusion/merge/merge.h"
#include "lowlight/fusion/merge/tiles.h"

namespace zeph {

/// What the tasks of a merge share. They only read it.
struct MergeJob {
  const FusionMergeInput& input;
  const FusionState& state;
  const MergeWeightTables& tables;
  int depth;  ///< the coarsest level
  MergeTiling tiling;
  MergeImage output;
  bool swapsChroma;  ///< the output's pairs are in the other order than the frames'
};

/// What one task works in.
struct MergeWorkspace {
  std::array<std::array<MergeStore, kLowLightMaxFrames>, kMergeMaxDepth + 1> pyramids;  ///< by level, then by frame
  MergeStore merged;
  MergeStore updated;  ///< the corrected reference; a spare image while there is none
  Plane<uint8_t> weightMap;
  MergeLevelScratch levels;
};

[[nodiscard]] Result Fusion_AllocTaskBuffers(MemMgr* memory, const MergeJob& job, MergeWorkspace& workspace);

/// Writes exactly the tile's rectangle of the output, and of the weight map if there is one.
Result Fusion_MergeTile(const MergeJob& job, const MergeTile& tile, MergeWorkspace& workspace);

}  // namespace zeph
