// NV41 keeps one V, U pair for each 4 x 4 pixels, in the top left quarter of a chroma plane of NV21's size.
#pragma once

#include "base/plane_image.h"
#include "base/result.h"

namespace zeph {

/// NV21 to NV41, whose unused chroma becomes 0, or the reverse. The images are of one size, with all their planes,
/// which they may share. PRIM_ERR_IMAGE unless both sides are multiples of 4.
int32_t QuarterChroma_Convert(const PlaneImage& src, const PlaneImage& dst);

/// The chroma alone, between planes that may start at the same pair. `half` is twice as wide and high as `quarter`.
/// Reducing takes rounded means of 2 x 2 pairs; enlarging interpolates toward the right and toward the row above.
void QuarterChroma_Reduce(ConstView<Pixel2> half, View<Pixel2> quarter);
void QuarterChroma_Enlarge(ConstView<Pixel2> quarter, View<Pixel2> half);

}  // namespace zeph
