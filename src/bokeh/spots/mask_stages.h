// The mask stage of each render path: from the level-index map and a focus index to the level map, the gather's
// weights, the spot map and the spot statistics. The kernels and the highlight map are built before it.
// PERR_NO_MEMORY, or the code of Vozirev_BuildBlurLevelMaps.
#pragma once

#include "bokeh/vozirev_context.h"

namespace zeph {

/// kRenderPathGather: highlights weigh more in the gather, instead of being stamped. Also builds the sum tables.
[[nodiscard]] Result Vozirev_MaskStage(VozirevContext& ctx, int focusIndex);

/// kRenderPathScatter. Also builds the sum tables.
[[nodiscard]] Result Vozirev_MaskStageDS(VozirevContext& ctx, int focusIndex);

/// kRenderPathTwoLayer.
[[nodiscard]] Result Vozirev_MaskStageTP(VozirevContext& ctx, int focusIndex);

}  // namespace zeph
