// The effects' operations on masks, where 255 marks what an effect works on and 0 the subject. Results go into planes
// that are given the right size on the way, which can fail with PERR_NO_MEMORY. Thresholds, erosion, box mean and flood
// fill are the engine's.
#pragma once

#include "base/owners.h"

namespace zeph {

using LsMask = Plane<uint8_t>;

/// The first plane of a caller's mask; empty when there is none.
ConstView<uint8_t> LsMask_View(const PlaneImage* mask);

/// Keeps a plane that has the size already.
[[nodiscard]] Result LsMask_Fit(LsMask& mask, Size size);

/// A copy, resized bilinearly unless it has the size already.
Result LsMask_ResizeGray(ConstView<uint8_t> src, Size size, LsMask& dst);

/// 255 where `src` exceeds the threshold, else 0; for kLsNoThreshold a copy.
Result LsMask_ThresholdAbove(ConstView<uint8_t> src, uint32_t threshold, LsMask& dst);
Result LsMask_ThresholdBelow(ConstView<uint8_t> src, int threshold, LsMask& dst);

void LsMask_Invert(View<uint8_t> mask);

Result LsMask_Erode3x3(ConstView<uint8_t> src, LsMask& dst);

/// The city-block distance of each pixel to the nearest 0, at most 255.
Result LsMask_DistanceMap(ConstView<uint8_t> mask, LsMask& distances);

/// Keeps one subject region: the anchor's if its area exceeds `areaLimit`, else the largest.
Result LsMask_KeepMainRegion(View<uint8_t> mask, Point anchor, int areaLimit, int connectivity);

/// Removes the subject regions of at most `areaLimit`, but for those wholly within `halfSide` of the anchor.
Result LsMask_DropSmallRegions(View<uint8_t> mask, Point anchor, int halfSide, int areaLimit, int connectivity);

}  // namespace zeph
