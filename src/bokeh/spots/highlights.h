// Finding the highlights that may become light spots.
#pragma once

#include "bokeh/vozirev_context.h"

namespace zeph {

/// Fills the highlight map from a luma ramp just below white, and the gate map, where there is one. They depend on the
/// picture, the render variant, the spot pair and the spot tuning, but not on the focus. A shine mode above 1 leaves
/// them as they are, unless the context renders with half blur. PERR_NO_MEMORY.
[[nodiscard]] Result Vozirev_BuildSpotWeightMaps(VozirevContext& ctx, int shineMode);

}  // namespace zeph
