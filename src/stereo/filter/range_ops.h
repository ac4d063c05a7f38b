// Per-pixel passes over a Q4 disparity map. The search minimum itself counts as a disparity for the operations on
// bounds, but not for the scaling.
#pragma once

#include <array>

#include "stereo/disparity.h"
#include "stereo/region/region.h"

namespace zeph {

/// The smallest and the largest disparity; {32767, -32768} when there is none.
DisparityBounds Stereo_GetDisparityMinMax(const StereoRegion& region, ConstView<int16_t> disparity, int minDisparity);
inline constexpr auto& Stereo_GetDisparityMinMaxRows = Stereo_GetDisparityMinMax;

/// Marks the disparities outside the bounds as kOutOfRange.
void Stereo_InvalidateOutOfRange(TaskPool* pool, const StereoRegion& region, View<int16_t> disparity, int minDisparity,
                                 DisparityBounds bounds);
inline constexpr auto& Stereo_InvalidateOutOfRangeRows = Stereo_InvalidateOutOfRange;

/// The same, but a whole-pixel level that holds, with its two neighbours, `fraction` of all disparities is a real
/// surface and stays.
void Stereo_InvalidateSparseOutOfRange(TaskPool* pool, const StereoRegion& region, View<int16_t> disparity,
                                       int minDisparity, DisparityBounds bounds, float fraction);
inline constexpr auto& Stereo_InvalidateSparseOutOfRangeRows = Stereo_InvalidateSparseOutOfRange;

/// Spreads a range over the levels 0 to 255, rounded. Values beyond it get the level of its nearest end.
class DisparityScale {
 public:
  explicit DisparityScale(DisparityRange range);

  uint8_t operator()(int q4) const { return levels_[Clamp(q4 - origin_, 0, last_)]; }

 private:
  int origin_;
  int last_;
  std::array<uint8_t, Disparity_ToQ4(kMaxDisparities)> levels_;
};

/// The levels of DisparityScale; 0 for markers and outside the region.
void Stereo_ScaleDisparityToU8(TaskPool* pool, const StereoRegion& region, ConstView<int16_t> disparity,
                               DisparityRange range, View<uint8_t> out);
inline constexpr auto& Stereo_ScaleDisparityToU8Rows = Stereo_ScaleDisparityToU8;

}  // namespace zeph
