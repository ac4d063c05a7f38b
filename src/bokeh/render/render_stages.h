// The render stage of each path, which follows its mask stage: it blurs the work image, scales it into the bound
// destination, puts the sharp subject back and cleans its outline. The destination may be the source, or have another
// size. PERR_INVALID_ARG without bound images; PERR_NO_MEMORY, after which the destination may be partly written.
#pragma once

#include "bokeh/vozirev_context.h"

namespace zeph {

/// kRenderPathGather. PERR_UNSUPPORTED for a destination that has neither the work size nor twice that.
[[nodiscard]] Result Vozirev_RenderDoF(VozirevContext& ctx);

/// kRenderPathScatter.
[[nodiscard]] Result Vozirev_RenderDoFDS(VozirevContext& ctx);

/// kRenderPathTwoLayer.
[[nodiscard]] Result Vozirev_RenderDoFTP(VozirevContext& ctx);

}  // namespace zeph
