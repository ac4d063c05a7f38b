/*
 * Fills lookup tables that turn a window's summed difference into a merge weight, one for each
 * pyramid level, with thresholds that shrink towards the coarser levels.
 */
#include "lowlight/fusion/merge/tables.h"

#include <cmath>

#include "base/numeric.h"

namespace zeph {
namespace {

constexpr float kMinNoise = 10;
constexpr int kMinThreshold = 5;
constexpr std::array<int, kMergeMaxDepth + 1> kWindowByLevel{5, 3, 3, 1};

/// An ideal weight above each of these doubles the real one.
constexpr std::array kDoublingSteps{1, 3, 6, 13, 25, 58, 120, 240};

// A squared difference of 100 at threshold 50 gives an ideal of 35, which is above five steps, so
// the weight is 32.
uint16_t QuantisedWeight(int squaredDifference, int threshold) {
  const int ideal = static_cast<int>(kMergeFullWeight * std::exp(-1.0 * squaredDifference / threshold) + 0.5);
  return 1 << std::count_if(kDoublingSteps.begin(), kDoublingSteps.end(), [&](int step) { return ideal > step; });
}

}  // namespace

void Fusion_BuildWeightTable(MergeLevelWeights& table, int threshold, int window) {
  table.window = window;
  const int blocks = window * window;
  for (int sum = 0; sum <= table.lastSum(); ++sum) {
    // Scaling to 25 blocks keeps fractions of the mean: in a window of 3, a sum of 90 becomes 250,
    // and 250 * 250 / 625 is 100.
    const int sumOf25 = DivideRoundingUp(25 * sum, blocks);
    table.bySum[sum] = QuantisedWeight(sumOf25 * sumOf25 / (25 * 25), threshold);
  }
}

void Fusion_BuildLevelTables(MergeWeightTables& tables, float noise, int layers) {
  const float tolerance = layers > 2 ? 5 : 3;
  // 64 bits leave room to add the rounding half to a saturated value. Noise 10 with three layers
  // gives thresholds 50, 25, 13 and 6.
  const int64_t base = SaturateCast<int32_t>(tolerance * std::max(kMinNoise, noise) + 0.5f);
  for (int level = 0; level <= std::min(layers, kMergeMaxDepth); ++level) {
    const auto threshold = static_cast<int>((base + (1 << level) / 2) >> level);
    Fusion_BuildWeightTable(tables[level], std::max(threshold, kMinThreshold), kWindowByLevel[level]);
  }
}

}  // namespace zeph
