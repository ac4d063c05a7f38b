// Block matching over cross-shaped support windows: the costs are averaged along rows and then down columns, and again
// the other way round.
#pragma once

#include "stereo/semi_global/selection.h"
#include "stereo/support/arms.h"

namespace zeph {

/// Replaces the costs by those means, rounded as in Stereo_AggregateCrossCost, and writes the winners into `winner` and
/// `checked`. Nothing is invalidated: a winner has full confidence when every rival is over 8 % worse, else none. As
/// everywhere, a perfect match has none. PERR_NO_MEMORY.
Result Stereo_BlockMatchD(TaskPool* pool, CostVolume& costs, const SupportArms& arms, DisparityRange range,
                          const StereoWorkingMaps& maps);

/// The same, and the right view from the means.
Result Stereo_BlockMatchC(TaskPool* pool, CostVolume& costs, const SupportArms& arms, const SelectionParam& selection,
                          const StereoWorkingMaps& maps);

}  // namespace zeph
