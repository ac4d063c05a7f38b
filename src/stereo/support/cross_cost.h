// Costs averaged over each pixel's support window.
#pragma once

#include "stereo/cost/volume.h"
#include "stereo/support/arms.h"

namespace zeph {

/// The window of a pixel is the vertical segments of all pixels on its horizontal segment. A mean is the sum plus half
/// the count, times the count's single-precision reciprocal, truncated; the disparities beyond the last multiple of 8
/// divide exactly. `out` is allocated here; passing `in` for it takes a temporary volume.
Result Stereo_AggregateCrossCost(TaskPool* pool, MemMgr* memory, const CostVolume& in, const SupportArms& arms,
                                 CostVolume& out);
inline constexpr auto& Stereo_AggregateCrossCostRows = Stereo_AggregateCrossCost;

/// Allocates `sums` and gives each pixel the sum, modulo 2^16, of its own costs and those above it in the region.
Result Stereo_ColumnPrefixCost(TaskPool* pool, const CostVolume& costs, StereoVolume<uint16_t>& sums);
inline constexpr auto& Stereo_ColumnPrefixCostRows = Stereo_ColumnPrefixCost;

}  // namespace zeph
