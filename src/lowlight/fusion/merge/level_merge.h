// Merges one pyramid level of a tile: each block becomes the weighted mean of the frames' blocks.
#pragma once

#include <span>

#include "lowlight/fusion/merge/block_weights.h"

namespace zeph {

/// The working memory of the level merges, which one task reuses for all its tiles.
struct MergeLevelScratch {
  /// For fine levels up to `largest`, and coarse ones up to half of that.
  [[nodiscard]] Result allocate(MemMgr* memory, Size largest, bool interleaved, int frameCount);

  MergeStore referenceMeans;
  MergeStore means;
  Plane<uint16_t> differences;
  std::array<Plane<uint32_t>, kLowLightMaxFrames> weights;
  Buffer<uint16_t> rowBuffer;
};

struct MergeLevel {
  std::span<const MergeImage> frames;  ///< of one size, a multiple of the block size
  int reference = 0;
  MergeMargins padding;  ///< kMergePaddingBlocks blocks or nothing on each side; the result covers what it leaves
  const MergeLevelWeights& table;
};

/// In blocks of 2 x 2, compared on box means of radius 1 or 2.
void Fusion_CoarseMerge(const MergeLevel& level, int filterRadius, const MergeImage& output,
                        MergeLevelScratch& scratch);

struct FineMergeOptions {
  bool chroma = true;           ///< whether chroma is merged; it steers the weights in any case
  bool fillMoving = false;      ///< needs padding on every side
  ConstView<uint8_t> foreMask;  ///< optional, of the size of the output
  View<uint8_t> weightMap;      ///< likewise
};

/// In blocks of 4 x 4, compared on 5 x 5 means.
void Fusion_FineMerge(const MergeLevel& level, const FineMergeOptions& options, const MergeImage& output,
                      MergeLevelScratch& scratch);

}  // namespace zeph
