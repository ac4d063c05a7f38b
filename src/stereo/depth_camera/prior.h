// The depth camera's disparity in the cost volume, for the surfaces on which the stereo costs are flat.
#pragma once

#include "stereo/cost/volume.h"
#include "stereo/depth_camera/fusion_state.h"

namespace zeph {

/// For each value of the prior, a penalty per index of the cost volume: 0 at that disparity, and 24 from nine
/// disparities away. They are all windows into one curve, so no volume is stored.
struct DepthPriorVolume {
  int count = 0;
  std::array<uint8_t, 2 * kMaxDisparities> curve{};  ///< lowest at count - 1

  const uint8_t* penalties(int prior) const { return &curve[std::min(prior, count - 1)]; }
};

/// PERR_INVALID_ARG unless the count is 1 to kMaxDisparities.
Result Stereo_BuildDepthPriorVolume(int numDisparities, DepthPriorVolume& volume);

/// At the main image's size; see trust_maps.h.
struct DepthTrustMaps {
  Plane<uint8_t> confidence;
  Plane<uint8_t> irMask;
};

/// Blends the penalties into the costs by the confidence, wherever there is hardly any texture, a prior, no step in
/// depth and no saturation.
void Stereo_FuseDepthPrior(TaskPool* pool, const DepthFusionState& state, const DepthTrustMaps& trust,
                           const DepthPriorVolume& volume, ConstView<uint8_t> texture, const StereoIndexMaps& indexMaps,
                           CostVolume& costs);

/// Moves the state's offset by whole pixels toward what the checked disparities show. Returns whether the prior is to
/// be distrusted: it was off by more than 2 pixels, or nothing could be compared.
bool Stereo_UpdateDepthOffset(DepthFusionState& state, ConstView<int16_t> checked, const StereoIndexMaps& indexMaps,
                              int minDisparity);

}  // namespace zeph
