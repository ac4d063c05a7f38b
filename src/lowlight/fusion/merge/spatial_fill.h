// Where frames had to be given little weight, a block would stay noisier than its neighbours. The fill makes up for it
// with similar blocks from the reference's own neighbourhood. It works on a run of 4 x 4 blocks, and reads up to 4
// pixels around it.
#pragma once

#include "lowlight/fusion/merge/block_sums.h"
#include "lowlight/fusion/merge/tables.h"

namespace zeph {

/// A frame whose weight is below this has lost the difference.
inline constexpr uint32_t kMergeMovingWeight = 32;

/// Turns the weight that each block has lost into the weight that the fill may add, and says whether there is any.
/// Blocks are taken in pairs: both are left alone unless one has lost kMergeMovingWeight, and where the pair's first
/// pixel is 255 in `maskRow` (which may be null).
bool Fusion_SelectMovingBlocks(MergeLanes& lost, int blocks, const uint8_t* maskRow);

/// For interleaved chroma: eight neighbours, compared on the reference's 5 x 5 means, together at most `budget`.
void Fusion_SpatialAddNV(MergeSums& sums, const MergeImage& reference, const MergeImage& means,
                         const MergeLanes& budget, const MergeLevelWeights& table);

/// For separate chroma planes: the four most similar of sixteen neighbours, for every block whether it moved or not.
void Fusion_SpatialAddPlanar(MergeSums& sums, const MergeImage& reference, int frameCount,
                             const MergeLevelWeights& table);

}  // namespace zeph
