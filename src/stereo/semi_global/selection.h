// From the summed costs of a row to its disparities: the winners of both views, and the check of one against the other.
#pragma once

#include "stereo/cost/volume.h"

namespace zeph {

struct SelectionParam {
  DisparityRange range;  ///< in columns of the full width
  int tolerance = 1;     ///< pixels by which the two views may disagree
  IndexMap fullToWork;
  IndexMap workToFull;
};

// Sum is uint8_t, with values below 255, or uint16_t, with values below 32767. Among equal sums the largest disparity
// wins. The operations work on row y of the volume's region; rows of maps are passed from column 0.

/// The winners in whole pixels, and by how much the best rival (not a direct neighbour) is worse, in Q14 of the
/// winner's sum and at most 1. Outside the region: DisparityMarker::kOutside and 0.
template <typename Sum>
void Stereo_SelectWinnersRow(const StereoVolume<Sum>& sums, int y, int minDisparity, int16_t* winners,
                             uint16_t* uniqueness);

/// The winners of the right view; kNoCandidate where it sees no pixel of the row, and kOutside beyond the reach of the
/// row's span. `scratch` has Stereo_GetRightDisparityScratch() elements.
template <typename Sum>
void Stereo_RightDisparityRow(const StereoVolume<Sum>& sums, int y, const SelectionParam& param, uint32_t* scratch,
                              int16_t* rightView);
inline constexpr auto& Stereo_RightDisparityRowU8 = Stereo_RightDisparityRow<uint8_t>;
inline constexpr auto& Stereo_RightDisparityRowS16 = Stereo_RightDisparityRow<uint16_t>;
inline constexpr auto& Stereo_RightDisparitySpanU8 = Stereo_RightDisparityRow<uint8_t>;
inline constexpr auto& Stereo_RightDisparitySpanS16 = Stereo_RightDisparityRow<uint16_t>;

inline size_t Stereo_GetRightDisparityScratch(const SelectionParam& param) {
  return param.workToFull.size() + kMaxDisparities;
}

/// Marks the pixels of `checked` whose winner the right view does not confirm: kMismatched when some pixel of the right
/// view lands on them, else kOccluded. `scratch` has a byte for each column of the full width.
void Stereo_CheckLeftRightSpan(const int16_t* winners, const int16_t* rightView, PixelSpan span,
                               const SelectionParam& param, uint8_t* scratch, int16_t* checked);
inline constexpr auto& Stereo_CheckLeftRightRow = Stereo_CheckLeftRightSpan;

/// All of the above for one row after another, with the scratch that they need.
class DisparitySelector {
 public:
  [[nodiscard]] Result allocate(const SelectionParam& param, MemMgr* memory = nullptr) {
    param_ = param;
    RETURN_IF_FAILED(rightKeys_.allocate(Stereo_GetRightDisparityScratch(param), memory));
    return landings_.allocate(param.fullToWork.size(), memory);
  }

  /// Writes row y of every map but the texture.
  template <typename Sum>
  void selectRow(const StereoVolume<Sum>& sums, int y, const StereoWorkingMaps& maps) const {
    Stereo_SelectWinnersRow(sums, y, param_.range.minDisparity, maps.winner.row(y), maps.uniqueness.row(y));
    Stereo_RightDisparityRow(sums, y, param_, rightKeys_.data(), maps.rightView.row(y));
    std::copy_n(maps.winner.row(y), maps.winner.width, maps.checked.row(y));
    Stereo_CheckLeftRightSpan(maps.winner.row(y), maps.rightView.row(y), sums.region().row(y), param_, landings_.data(),
                              maps.checked.row(y));
  }

 private:
  SelectionParam param_;
  Buffer<uint32_t> rightKeys_;
  Buffer<uint8_t> landings_;
};

}  // namespace zeph
