// What a pixel's support window says about it. Here the window is the horizontal segments of all pixels on its vertical
// segment.
#pragma once

#include "stereo/disparity.h"
#include "stereo/support/arms.h"

namespace zeph {

/// The rounded mean of `plane` over each window; 0 outside the region.
Result Stereo_AverageOverSupport(TaskPool* pool, MemMgr* memory, const StereoRegion& region, ConstView<uint8_t> plane,
                                 const SupportArms& arms, View<uint8_t> out);

/// The mean horizontal gradient, 0 to 31, over windows that stay 2 pixels clear of the edges that bound them.
Result Stereo_ComputeSupportTexture(TaskPool* pool, MemMgr* memory, const StereoRegion& region, ConstView<uint8_t> gray,
                                    const SupportArms& arms, View<uint8_t> texture);
inline constexpr auto& Stereo_ComputeSupportTextureRows = Stereo_ComputeSupportTexture;

/// Marks as kUnsupportedNear the disparities in the near half of the map's range of whose window more than `ratio` is
/// in the far half or invalid.
Result Stereo_RejectUnsupportedNear(TaskPool* pool, MemMgr* memory, const StereoRegion& region, View<int16_t> disparity,
                                    const SupportArms& arms, DisparityRange range, float ratio);
inline constexpr auto& Stereo_RejectUnsupportedNearRows = Stereo_RejectUnsupportedNear;

}  // namespace zeph
