#pragma once

#include "stereo/disparity.h"
#include "stereo/region/region.h"

namespace zeph {

/// Fills runs of kOccluded whose width agrees with the disparities around them: at the left end of a row from the first
/// valid pixel, with confidence 2048; and where the disparity rises by 3 or more, from the far side, with
/// `gapConfidence`. `scale` is the working width over the full one.
void Stereo_FillLeftBorder(TaskPool* pool, const StereoRegion& region, View<int16_t> disparity,
                           View<uint16_t> confidence, int minDisparity, uint16_t gapConfidence, float scale);
inline constexpr auto& Stereo_FillLeftBorderRows = Stereo_FillLeftBorder;

}  // namespace zeph
