// Light spots: each spot pixel stamps the shape mask of its blur level onto the gathered image.
#pragma once

#include "bokeh/vozirev_context.h"

namespace zeph {

/// Lightens the context's output by the stamps' coverage, or with colour spots paints it with the mean luma of the
/// spots that cover each pixel. The chroma always takes their mean. `coverage`, of the work size, receives the
/// coverage. Without a pool, pixels within a mask's radius of the border do not stamp. PERR_NO_MEMORY.
[[nodiscard]] Result Vozirev_RenderSpots(const VozirevContext& ctx, View<uint8_t> coverage);

}  // namespace zeph
