/*
 * Lets the depth camera's disparity steer the matching where texture is too weak for stereo, and
 * checks the camera against the stereo result. The penalty curve has to be built before the costs
 * are fused. The offset update needs checked disparities, and changes the conversion in the state
 * for later users.
 */
#include "stereo/depth_camera/prior.h"

#include <cmath>

#include "base/vectorised.h"

namespace zeph {
namespace {

constexpr float kLargestPenalty = 24;
constexpr float kPenaltySigma = 3;  // disparities
constexpr int kFlatTexture = 4;     // of 31
constexpr float kTrustedError = 2;  // pixels

ZEPH_VECTORISED void BlendCosts(uint8_t* __restrict costs, const uint8_t* __restrict penalties, int count,
                                uint8_t weight) {
  for (int i = 0; i < count; ++i) {
    // The weights add up to 255, so the sum is at most 65025 and fits 16 bits. Weight 128, penalty
    // 24 and cost 100 give 15772, and then 62.
    const auto sum = static_cast<uint16_t>(weight * penalties[i] + (255 - weight) * costs[i]);
    costs[i] = static_cast<uint8_t>((257u * sum + 32768) >> 16);  // sum / 255, rounded
  }
}

}  // namespace

Result Stereo_BuildDepthPriorVolume(int numDisparities, DepthPriorVolume& volume) {
  if (numDisparities < 1 || numDisparities > kMaxDisparities) return PERR_INVALID_ARG;
  volume.count = numDisparities;
  for (int i = 0; i < std::ssize(volume.curve); ++i) {
    // The zero lies at numDisparities - 1, so a window starting at the prior has it at index
    // numDisparities - 1 - prior: for 64 disparities and a prior of 10, at 53. Cost indices thus
    // run down from the largest disparity.
    const auto away = static_cast<float>(i - (numDisparities - 1));
    const float likelihood = std::exp(-away * away / (2 * kPenaltySigma * kPenaltySigma));
    volume.curve[i] = SaturateCast<uint8_t>(kLargestPenalty * (1 - likelihood) + 0.5f);
  }
  return POK;
}

void Stereo_FuseDepthPrior(TaskPool* pool, const DepthFusionState& state, const DepthTrustMaps& trust,
                           const DepthPriorVolume& volume, ConstView<uint8_t> texture, const StereoIndexMaps& indexMaps,
                           CostVolume& costs) {
  Stereo_ForEachRow(pool, costs.region(), [&](int row, PixelSpan span) {
    const int y = indexMaps.rowsToFull[row];
    for (int column = span.first; column < span.end; ++column) {
      if (texture.at(column, row) > kFlatTexture) continue;
      const int x = indexMaps.colsToFull[column];
      const int prior = state.prior.at(x, y);
      // A mask value other than 255 blocks the blend, including the 127 that a saturated patch
      // leaves.
      if (prior == 0 || state.edges.at(x, y) != 0 || trust.irMask.at(x, y) != 255) continue;
      BlendCosts(costs.pixel(column, row), volume.penalties(prior), volume.count, trust.confidence.at(x, y));
    }
  });
}

bool Stereo_UpdateDepthOffset(DepthFusionState& state, ConstView<int16_t> checked, const StereoIndexMaps& indexMaps,
                              int minDisparity) {
  auto& [scale, offset] = state.input.conversion;
  float fromDepth = 0, fromStereo = 0;  // their rounding depends on the order, so this is not done in bands
  int count = 0;
  for (int y = 0; y < state.depthCodes.height; ++y) {
    const int16_t* disparities = checked.row(indexMaps.rowsToWork[y]);
    const uint8_t *codes = state.depthCodes.row(y), *edges = state.edges.row(y);
    for (int x = 0; x < state.depthCodes.width; ++x) {
      const int disparity = disparities[indexMaps.colsToWork[x]];
      if (disparity < Disparity_ToQ4(minDisparity) || codes[x] == 0 || edges[x] != 0) continue;
      fromDepth += scale / codes[x];
      fromStereo += static_cast<float>(Disparity_ToPixels(disparity));
      ++count;
    }
  }
  if (count == 0) return true;
  // The mean gap between stereo and scale / code is the offset that would fit. Means of 30 and
  // 25.5 with an offset of 1 give an error of 3.5.
  const float error = (fromStereo - fromDepth) / static_cast<float>(count) - offset;
  if (!std::isfinite(error)) return true;
  // Dropping the fraction moves the offset from 1 to 4 in that case, and leaves it alone for
  // errors under one pixel.
  offset += std::trunc(error);
  return std::abs(error) > kTrustedError;
}

}  // namespace zeph
