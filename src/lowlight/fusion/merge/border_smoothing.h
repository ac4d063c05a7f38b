// Outside the rectangle that all frames cover, fewer frames were merged. Smoothing the coarse levels there hides that.
#pragma once

#include "lowlight/fusion/merge/tiles.h"

namespace zeph {

/// Averages each 2 x 2 block of `rect` with those one pixel around it, by their similarity. `rect` keeps 1 pixel from
/// the top and left edges and 2 from the others.
void Fusion_BlockBilateral2x2(ConstView<uint8_t> src, View<uint8_t> dst, const Rect& rect);

/// Treats the merged luma of a level of `tile`, along those sides of the output that lie outside `valid`. `spare` is a
/// working plane of the size of `luma`.
void Fusion_SmoothBorderRows(View<uint8_t> luma, int level, const MergeTiling& tiling, const MergeTile& tile,
                             const Rect& valid, View<uint8_t> spare);

}  // namespace zeph
