// The matcher's small operations on 8-bit planes of at least 2 x 2 pixels.
#pragma once

#include "engine/image/edges.h"
#include "stereo/region/region.h"

namespace zeph {

inline constexpr auto& Stereo_XSobelMagnitude = ImgPlane_SobelXThreshold;

/// The rounded 3 x 3 mean, with the border mirrored. `dst` may not alias `src`.
Result Stereo_BoxFilter3x3(TaskPool* pool, ConstView<uint8_t> src, View<uint8_t> dst);

/// 1 where the source is at most `threshold`, else 0.
void Stereo_ThresholdMaskU8(TaskPool* pool, ConstView<uint8_t> src, View<uint8_t> dst, uint8_t threshold);

struct RobustRange {
  int low = 255;
  int high = 0;
};

/// The range of the region's nonzero values, without the `permille` smallest and largest; inverted when there are none.
RobustRange Stereo_GetRobustRange(TaskPool* pool, const StereoRegion& region, ConstView<uint8_t> image, int permille);
inline constexpr auto& Stereo_GetRobustRangeRows = Stereo_GetRobustRange;

}  // namespace zeph
