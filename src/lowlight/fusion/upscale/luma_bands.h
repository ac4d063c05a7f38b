// The upscaler's two passes over the luma, for factors 2 to 4. `dst` is exactly that much larger than `src`; `rows` are
// rows of the source, and only their blocks are written.
#pragma once

#include "base/view.h"

namespace zeph {

/// Catmull-Rom interpolation, first across and then down; linear in the first and last interval, and copies after that.
/// The band is filled as if it were an image of its own, so its last rows are copies too.
template <int kFactor>
void EdgeUpscaler_FillBand(ConstView<uint8_t> src, View<uint8_t> dst, RowRange rows);

/// Recomputes the new pixels of each block whose source pixel is, or directly touches, a dense edge, except within two
/// source pixels of the border.
template <int kFactor>
void EdgeUpscaler_RefineBand(ConstView<uint8_t> src, ConstView<uint8_t> dense, View<uint8_t> dst, RowRange rows);

}  // namespace zeph
