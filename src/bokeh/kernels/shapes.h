// The shape of the light spots. The only failure is PERR_NO_MEMORY.
#pragma once

#include "bokeh/vozirev_context.h"

namespace zeph {

/// Keeps a copy of the caller's shape, moved up or down so that its balance row is the middle one.
[[nodiscard]] Result Vozirev_SetShapeImage(VozirevContext& ctx, ConstView<uint8_t> shape);

/// The row that has most nearly as many lit pixels above it as below it.
int Vozirev_FindBalanceRow(ConstView<uint8_t> shape);

/// Allocates `turned`. The codes 1, 2 and 3 turn by 270, 180 and 90 degrees; any other copies.
[[nodiscard]] Result Vozirev_RotateShape(ConstView<uint8_t> shape, Plane<uint8_t>& turned, int rotationCode);

/// Scales the turned shape image, or a disc when none was set, to the odd sizes 3, 5, ... 2 (diameter / 2) + 1.
[[nodiscard]] Result Vozirev_BuildShapeMasks(VozirevContext& ctx, int rotationCode, int diameter);

}  // namespace zeph
