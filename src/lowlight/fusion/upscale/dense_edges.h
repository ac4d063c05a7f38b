// Finds the edges that are worth a trained filter. All planes have the source's size; the maps hold 0 or 1.
#pragma once

#include "base/result.h"
#include "base/view.h"

namespace zeph {

/// The seams between these bands show in the result, so their number is fixed.
inline constexpr int kUpscaleBands = 8;

/// Flags the pixels of `rows` whose Laplacian is strong. The outermost rows and columns never are.
void EdgeUpscaler_FlagBand(ConstView<uint8_t> luma, View<uint8_t> flags, RowRange rows);

/// Marks the flagged pixels of `rows` that have company, as noise seldom does. Two rows at each band seam but the
/// middle of the image stay unmarked, and so do 2 to 8 columns at the right. PERR_NO_MEMORY.
Result EdgeUpscaler_MarkBand(ConstView<uint8_t> flags, View<uint8_t> dense, RowRange rows);

}  // namespace zeph
