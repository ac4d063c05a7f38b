// From disparity to blur: the depth indices of a picture, and the blur levels that a focus gives them.
#pragma once

#include "base/result.h"
#include "base/view.h"

namespace zeph {

struct VozirevContext;

/// Fills the context's level-index map: the disparities, less 5 % of each tail, stretched over 112..240 (48..240 in the
/// depth-of-field mode). `scale` is the matcher's number of disparities, or 0 when unknown. PERR_NO_MEMORY.
Result Vozirev_BuildLevelIndexMap(VozirevContext& ctx, ConstView<uint8_t> disparity, int scale);

/// Fills the context's level map, its in-focus and top levels and, unless the shine mode is 1, its subject map and
/// subject region mask, from its level-index map and edge mask. Its kernel lists must have been built. The two outputs
/// have the work size: `focusWeight` is 127 at the focal plane and falls toward the background, `sharpness` is 127 less
/// the blur level, within 1..126. PERR_NO_MEMORY.
Result Vozirev_BuildBlurLevelMaps(VozirevContext& ctx, int focusIndex, View<uint8_t> focusWeight,
                                  View<uint8_t> sharpness);

/// Pixels of the level map above this count as blurred.
int Vozirev_GetDepthMaskThreshold(const VozirevContext& ctx);

/// Writes a mask that is 0 at the focal plane and grows with the distance from it, from the context's level-index map,
/// gamma and gain. `dst` is at least as large as that map.
void Vozirev_BuildLowLightMask(const VozirevContext& ctx, View<uint8_t> dst, int focusIndex);

}  // namespace zeph
