// Putting the sharp source back into the rendered destination where the picture is in focus.
#pragma once

#include "bokeh/levels/level_tables.h"
#include "bokeh/vozirev_context.h"

namespace zeph {

/// `source` has the size of the context's destination. `boundary`, at the work size, marks where the source weight is
/// cleaned by a median; it comes back dilated and, unless the shine mode is 1, cleared around subjects. PERR_NO_MEMORY,
/// with the destination untouched.
[[nodiscard]] Result Vozirev_FuseSource(const VozirevContext& ctx, VozirevConstFrame source, View<uint8_t> boundary);

/// The same with the weight ramp of the two-layer gather.
[[nodiscard]] Result Vozirev_FuseSourceTP(const VozirevContext& ctx, VozirevConstFrame source, View<uint8_t> boundary,
                                          const TwoLayerLevelTable& table);

/// 255 up to half the in-focus level, falling to 0 about one of `kernelCount` steps beyond that level.
void Vozirev_SourceWeightRamp(TaskPool* pool, ConstView<uint8_t> levels, View<uint8_t> weight, BlurLevelRange range,
                              int kernelCount);

void Vozirev_ClearWhereMasked(TaskPool* pool, ConstView<uint8_t> mask, View<uint8_t> plane);

/// A median of `plane`, in place, under a boundary mask of any size. `scratch` has the size of `plane`.
[[nodiscard]] Result Vozirev_MedianAlongBoundary(const VozirevContext& ctx, ConstView<uint8_t> boundary, int radius,
                                                 View<uint8_t> plane, View<uint8_t> scratch);

}  // namespace zeph
