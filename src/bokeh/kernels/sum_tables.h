// The summed-area tables from which the gather takes its weighted means.
//
// Beyond the image the luma has the weight 0, so that it does not count; the chroma and its weights, which are the
// 2 x 2 means of the spot weights, are mirrored. The only failure is PERR_NO_MEMORY.
#pragma once

#include "bokeh/vozirev_context.h"

namespace zeph {

/// Fills the four tables from `image`, which has the work size, and the context's spot weights.
[[nodiscard]] Result Vozirev_BuildWeightedSums(VozirevContext& ctx, VozirevConstFrame image);

/// For another image under the same weights, whose own tables stay as they are.
[[nodiscard]] Result Vozirev_BuildWeightedSumsTP(VozirevContext& ctx, VozirevConstFrame image);

}  // namespace zeph
