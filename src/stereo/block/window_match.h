// Block matching by sums of absolute differences over a square window, without a cost volume.
#pragma once

#include "stereo/disparity.h"
#include "stereo/prepare/gradients.h"

namespace zeph {

struct BlockMatchParam {
  DisparityRange range;
  int window = 15;  ///< odd; small enough for its sums to fit 16 bits
  int cap = kSobelClip;
  int textureThreshold = 10;  ///< on the window's sum of |left - cap|
  int uniquenessRatio = 25;   ///< percent by which every rival must be worse; 0 switches the test off
  int lrTolerance = 1;        ///< Q4
};

/// Matches two prefiltered views; only the pixels of the region take part. Each row of `right` is readable as far
/// beyond both sides as the search reaches. Writes every map but the right view. A pixel without texture or a unique
/// winner is kNoCandidate in `checked` and has no confidence; one that fails the left-right check has half.
/// PERR_NO_MEMORY.
Result Stereo_BlockMatchB(TaskPool* pool, MemMgr* memory, const StereoRegion& region, ConstView<uint8_t> left,
                          ConstView<uint8_t> right, const BlockMatchParam& param, const StereoWorkingMaps& maps);

/// Over the full frame.
inline Result Stereo_BlockMatchA(TaskPool* pool, MemMgr* memory, ConstView<uint8_t> left, ConstView<uint8_t> right,
                                 const BlockMatchParam& param, const StereoWorkingMaps& maps) {
  return Stereo_BlockMatchB(pool, memory, {left.size()}, left, right, param, maps);
}

}  // namespace zeph
