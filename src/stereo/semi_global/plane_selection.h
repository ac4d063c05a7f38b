// The row rules of selection.h as passes over whole planes, for sums that are changed between aggregation and
// selection.
#pragma once

#include "stereo/semi_global/selection.h"

namespace zeph {

template <typename Sum>
void Stereo_SelectWta(TaskPool* pool, const StereoVolume<Sum>& sums, int minDisparity, View<int16_t> winners,
                      View<uint16_t> uniqueness) {
  // The span goes unused because the row rule looks it up itself and also fills the columns
  // outside it.
  Stereo_ForEachRow(pool, sums.region(), [&](int y, PixelSpan) {
    Stereo_SelectWinnersRow(sums, y, minDisparity, winners.row(y), uniqueness.row(y));
  });
}
inline constexpr auto& Stereo_SelectWtaU8 = Stereo_SelectWta<uint8_t>;
// S16 stands for uint16_t sums here, and their values have to stay below 32767.
inline constexpr auto& Stereo_SelectWtaS16 = Stereo_SelectWta<uint16_t>;

/// PERR_NO_MEMORY.
template <typename Sum>
Result Stereo_SelectWtaRight(TaskPool* pool, const StereoVolume<Sum>& sums, const SelectionParam& param,
                             View<int16_t> rightView) {
  return Stereo_RunBands(pool, sums.region(), [&](RowRange rows) -> Result {
    // Each band brings its own scratch, so bands can run side by side. One allocation serves all
    // its rows, as the row rule refills what it reads.
    Buffer<uint32_t> scratch;
    RETURN_IF_FAILED(scratch.allocate(Stereo_GetRightDisparityScratch(param)));
    for (int y = rows.begin; y < rows.end; ++y)
      Stereo_RightDisparityRow(sums, y, param, scratch.data(), rightView.row(y));
    return POK;
  });
}
inline constexpr auto& Stereo_SelectWtaRightU8 = Stereo_SelectWtaRight<uint8_t>;
inline constexpr auto& Stereo_SelectWtaRightS16 = Stereo_SelectWtaRight<uint16_t>;

/// `checked` starts as a copy of the winners. PERR_NO_MEMORY.
inline Result Stereo_CheckLeftRight(TaskPool* pool, ConstView<int16_t> winners, ConstView<int16_t> rightView,
                                    const SelectionParam& param, View<int16_t> checked) {
  return RunBands(pool, winners.height, [&](RowRange rows) -> Result {
    Buffer<uint8_t> scratch;
    RETURN_IF_FAILED(scratch.allocate(param.fullToWork.size()));
    for (int y = rows.begin; y < rows.end; ++y) {
      // The span is the whole width here, so columns outside the region are checked as well. The
      // row rule writes only the pixels that fail, which is why `checked` has to hold the winners
      // beforehand.
      Stereo_CheckLeftRightRow(winners.row(y), rightView.row(y), PixelSpan_Make(0, winners.width), param,
                               scratch.data(), checked.row(y));
    }
    return POK;
  });
}

}  // namespace zeph
