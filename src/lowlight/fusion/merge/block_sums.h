// Weighted sums of pixels for a run of neighbouring blocks. Every array is indexed by the block, so that a block's row
// of pixels is one word and one vector lane, right beside its weight.
#pragma once

#include "lowlight/fusion/merge/image.h"

namespace zeph {

inline constexpr int kMergeRunBlocks = 32;

/// A value for each block of a run.
using MergeLanes = std::array<uint32_t, kMergeRunBlocks>;

/// The images that go in and come out are the pixels of the run: one block high and `blocks` wide.
struct MergeSums {
  MergeSums(int blockCount, int planes) : blocks(blockCount), planeCount(planes) {}

  int blocks;
  int planeCount;       ///< 1 leaves chroma out
  int sampleCount = 0;  ///< in each block; 0 until something is added
  alignas(32) MergeLanes weight;
  std::array<MergeLanes, 24> samples;  ///< plane by plane, row-major within a block
};

/// Adds each block of `run` with its weight, which is at most 256.
void MergeSums_Add(MergeSums& sums, const MergeImage& run, const uint32_t* weights);

/// The rounded weighted means. No weight sum is 0 or above kMergeMaxWeightSum.
void MergeSums_Divide(const MergeSums& sums, const MergeImage& run);

}  // namespace zeph
