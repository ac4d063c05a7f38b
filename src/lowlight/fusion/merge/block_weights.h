// A frame's weight for each block of a level, from how far its box mean departs from the reference's in a window of
// blocks around that block.
#pragma once

#include "lowlight/fusion/merge/image.h"
#include "lowlight/fusion/merge/tables.h"

namespace zeph {

inline constexpr int kMergeFineBlock = 4;    ///< luma pixels each way, at the levels 0 and 1
inline constexpr int kMergeCoarseBlock = 2;  ///< at the levels above

/// The blocks that a window reaches beyond the output. A side of a level has this much padding or none.
inline constexpr int kMergePaddingBlocks = 2;

/// The 5 x 5 means that the fine levels compare. Luma and interleaved chroma are kept at half size in `store`, which
/// has the size of `image`.
MergeImage Fusion_FineMeans(const MergeImage& image, const MergeImage& store, uint16_t* rowBuffer);

/// The size of the working plane of Fusion_WeighBlocks for an output of so many blocks.
constexpr Size Fusion_DifferencePlaneSize(Size blocks) {
  return {3 * (blocks.width + 2 * kMergePaddingBlocks), blocks.height + 2 * kMergePaddingBlocks};
}

/// Writes a weight for each block within the padding. `means` and `referenceMeans` are those of Fusion_FineMeans for
/// fine blocks and whole filtered images for coarse ones. Beyond a side without padding every difference counts as 255.
void Fusion_WeighBlocks(const MergeImage& means, const MergeImage& referenceMeans, int blockSize,
                        const MergeMargins& padding, const MergeLevelWeights& table, View<uint32_t> weights,
                        View<uint16_t> differences, uint16_t* rowBuffer);

}  // namespace zeph
