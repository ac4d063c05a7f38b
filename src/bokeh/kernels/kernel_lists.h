// The gather's kernels for one render, and the sum tables whose size follows them. `diameter` is that of the strongest
// blur, in work pixels. The only failure is PERR_NO_MEMORY.
#pragma once

#include "bokeh/vozirev_context.h"

namespace zeph {

/// For kRenderPathGather and kRenderPathScatter.
[[nodiscard]] Result Vozirev_BuildDiscKernels(VozirevContext& ctx, int diameter);

/// For kRenderPathTwoLayer, whose two layers together span 1.25 times the diameter.
[[nodiscard]] Result Vozirev_BuildDiscKernelsTP(VozirevContext& ctx, int diameter);

/// For art bokeh on kRenderPathGather: the kernels are cut from the turned shape image. A size at which nothing is left
/// of the shape gets a disc.
[[nodiscard]] Result Vozirev_BuildShapeKernels(VozirevContext& ctx, int diameter, int rotationCode);

}  // namespace zeph
