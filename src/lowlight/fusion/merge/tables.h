// The tables that all tiles of a merge share.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>

#include "lowlight/common/context.h"

namespace zeph {

inline constexpr int kMergeMaxDepth = 3;

/// The weight of the reference, and the most that another frame can have.
inline constexpr uint32_t kMergeFullWeight = 256;

/// Turns the sum of the differences in a window of blocks into a weight: a power of two from 1 to kMergeFullWeight that
/// never rises with the sum. So the lowest weight of several channels is that of their largest sum.
struct MergeLevelWeights {
  int window = 5;  ///< blocks each way: 5, 3 or 1
  std::array<uint16_t, 25 * 256> bySum;

  int lastSum() const { return window * window * 256 - 1; }
  uint32_t weight(int sum) const { return bySum[std::min(sum, lastSum())]; }
};

/// The weight is about 256 exp(-d^2 / threshold) for a mean difference d.
void Fusion_BuildWeightTable(MergeLevelWeights& table, int threshold, int window);

inline constexpr int kMergeReciprocalBits = 22;

/// Every frame at full weight, and the most that the spatial fill adds beyond that.
inline constexpr int kMergeMaxWeightSum = (kLowLightMaxFrames + 2) * kMergeFullWeight;

/// 2^22 / k, rounded down.
inline constexpr auto kMergeReciprocals = [] {
  std::array<uint32_t, kMergeMaxWeightSum + 1> table{};
  for (int sum = 0; sum <= kMergeMaxWeightSum; ++sum) table[sum] = (1u << kMergeReciprocalBits) / std::max(sum, 1);
  return table;
}();

using MergeWeightTables = std::array<MergeLevelWeights, kMergeMaxDepth + 1>;

/// Fills the levels 0 to min(layers, kMergeMaxDepth) for a noise variance.
void Fusion_BuildLevelTables(MergeWeightTables& tables, float noise, int layers);

}  // namespace zeph
