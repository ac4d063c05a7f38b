// The matching costs of a rectified pair: for each working pixel and disparity one byte, the smaller the better.
#pragma once

#include "stereo/cost/volume.h"

namespace zeph {

struct CostKindTraits {
  int smallPenalty;  ///< for a step of one disparity between neighbours
  int largePenalty;  ///< for any larger one
  int largestCost;
};

/// Null for an unknown kind.
const CostKindTraits* Stereo_GetCostKindTraits(uint32_t kind);

struct CostVolumeParam {
  uint32_t kind = 0;
  DisparityRange range;
  IndexMap rowMap;  ///< the row of the left view for each row of the volume
  IndexMap colMap;
};

/// Fills a volume allocated for the range. Left column x is compared with column x - disparity of `rect`, which is
/// where the left view lies inside `right`; features beyond the sides of `right` are mirrored. PERR_INVALID_ARG for an
/// unknown kind.
Result Stereo_ComputeCostVolume(TaskPool* pool, MemMgr* memory, ConstView<uint8_t> left, ConstView<uint8_t> right,
                                const Rect& rect, const CostVolumeParam& param, CostVolume& costs);

/// The same for views of one size. Census words are zero outside `srcRanges` in the left view, and beyond the sides of
/// the right one.
Result Stereo_ComputeCostVolumeRows(TaskPool* pool, MemMgr* memory, ConstView<uint8_t> left, ConstView<uint8_t> right,
                                    RowRangeList srcRanges, const CostVolumeParam& param, RowRangeCostVolume& costs);

}  // namespace zeph
