// Separable two-tap filters in Q9, rounding down. The plane is periodic, and holds `level` wherever the destination
// reaches beyond the source. Each call writes `rows` of `dst`, which does not overlap `src`. PERR_NO_MEMORY.
#pragma once

#include "base/result.h"
#include "base/view.h"

namespace zeph {

/// Samples each pixel 0.18 further right and down, at the same size.
Result TwoTapFilter_Q9(ConstView<uint8_t> src, View<uint8_t> dst, uint8_t level, RowRange rows);

/// Samples at 0.18 and 0.68 in both directions, for twice the width and height. `rows` begins and ends even.
Result TwoTapFilter_Q9Dual(ConstView<uint8_t> src, View<uint8_t> dst, uint8_t level, RowRange rows);

}  // namespace zeph
