// From the working maps back to the full size, with the disparities as 8-bit levels.
#pragma once

#include "stereo/disparity.h"
#include "stereo/region/region.h"

namespace zeph {

struct StereoResultPlanes {
  Plane<int32_t> confidence;
  Plane<uint8_t> checkedDisparity;
  Plane<uint8_t> rawDisparity;
  Plane<uint8_t> texture;

  [[nodiscard]] Result allocate(Size size, MemMgr* memory = nullptr) {
    RETURN_IF_FAILED(confidence.allocate(size, memory));
    for (auto* plane : {&checkedDisparity, &rawDisparity, &texture}) RETURN_IF_FAILED(plane->allocate(size, memory));
    return POK;
  }
};

/// The range that the levels span: the rule of the search range, applied in steps of 8 to the disparities found.
DisparityRange Stereo_GetResultRange(DisparityBounds found, DisparityRange searched);

/// Fills allocated planes from the nearest working pixel. Levels fall from 255 to 0 over `resultRange`; values up to
/// `minDisparity` give level and confidence 0. All four planes are 0 outside the full-size region.
Result Stereo_WriteOutputPlanes(TaskPool* pool, const StereoWorkingMaps& maps, const StereoIndexMaps& indexMaps,
                                int minDisparity, DisparityRange resultRange, const StereoRegion& fullRegion,
                                const StereoResultPlanes& out);
inline constexpr auto& Stereo_WriteOutputPlanesRows = Stereo_WriteOutputPlanes;

}  // namespace zeph
