// Speckles: small islands of disparities that disagree with all around them. They are marked as kSpeckle.
#pragma once

#include "stereo/disparity.h"
#include "stereo/region/region.h"

namespace zeph {

struct SpeckleParam {
  int minDisparity = 0;  ///< only values above it are valid
  int maxSize = 64;      ///< pixels
  int maxDiff = 32;      ///< Q4; neighbours that differ by more belong to different islands
};

/// The widths of a frame along the sides of a map. They may exceed it.
struct SpeckleFrame {
  int top = 0;
  int bottom = 0;
  int left = 0;
  int right = 0;
};

/// Where matches are least reliable: a margin all round, plus the columns whose search leaves the other view.
constexpr SpeckleFrame SpeckleFrame_ForSearch(int height, DisparityRange range) {
  const int margin = std::max(height >> 5, 15);
  return {margin, margin, margin + std::max(range.maxDisparity(), 0), margin - std::min(range.minDisparity, 0)};
}

/// With a pool the map is cut into four bands, whose borders cut the islands too; so the pool changes the result.
Result Stereo_FilterSpecklesS16(TaskPool* pool, MemMgr* memory, const StereoRegion& region, View<int16_t> disparity,
                                const SpeckleParam& param);
inline constexpr auto& Stereo_FilterSpecklesRows = Stereo_FilterSpecklesS16;

/// The same, but only pixels whose texture is below the threshold are marked.
Result Stereo_FilterSpecklesGated(TaskPool* pool, MemMgr* memory, const StereoRegion& region, View<int16_t> disparity,
                                  ConstView<uint8_t> texture, int textureThreshold, const SpeckleParam& param);
inline constexpr auto& Stereo_FilterSpecklesGatedRows = Stereo_FilterSpecklesGated;

/// One band, and only pixels within the frame are marked. Over row ranges it follows the ends of each row, and has no
/// top or bottom.
Result Stereo_FilterSpecklesS16Serial(MemMgr* memory, const StereoRegion& region, View<int16_t> disparity,
                                      SpeckleFrame frame, const SpeckleParam& param);
inline constexpr auto& Stereo_FilterSpecklesRowsSerial = Stereo_FilterSpecklesS16Serial;

}  // namespace zeph
