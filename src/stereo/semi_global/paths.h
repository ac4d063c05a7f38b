// Semi-global path costs: along a straight path, each cost becomes the cheapest way to reach it, with a small penalty
// for a step of one disparity and a larger one, eased at edges of the guide, for any other change.
#pragma once

#include "stereo/cost/volume.h"

namespace zeph {

/// 0 <= small <= large.
struct SgmPenalties {
  int small = 0;
  int large = 0;
};

/// The penalty for a jump, by the absolute difference of the two guide pixels.
using SgmPenaltyTable = std::array<int, 256>;

SgmPenaltyTable Stereo_BuildSgmPenaltyTable(SgmPenalties penalties);

/// Path values are of type Path, which holds the largest cost plus the large penalty, and Sum holds four of them. The
/// pairs in use are 8 and 8 bits, 8 and 16, and 16 and 16. Paths start afresh at the border of the region.
template <typename Path, typename Sum>
struct SgmPaths {
  /// The rows that addHorizontal() works on at a time.
  static constexpr int kRowGroup = 4;

  const CostVolume& costs;
  ConstView<uint8_t> guide;
  int smallPenalty;
  const SgmPenaltyTable& jumpPenalties;
  StereoVolume<Sum>& sums;

  /// Sets the sums of some columns to their downward plus their upward path.
  Result setVertical(MemMgr* memory, RowRange columns) const;

  /// Adds the rightward and the leftward path to the sums of at most kRowGroup rows.
  void addHorizontal(RowRange rows) const;
};

}  // namespace zeph
