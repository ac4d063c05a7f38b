// Affine warps: each destination pixel is mapped back into the source and interpolated there, in Q11 and truncated.
// Pixels from outside the source become 0, in chroma too. A singular matrix maps everything to the first source pixel.
// PRIM_ERR_NULL for a null plane, PRIM_ERR_IMAGE for a side below 5.
#pragma once

#include "base/result.h"
#include "base/view.h"

namespace zeph {

/// From source to destination: x' = m0 x + m1 y + m2, y' = m3 x + m4 y + m5.
using AffineMatrix = std::array<float, 6>;

int32_t ImgWarp_AffinePlane(ConstView<uint8_t> src, View<uint8_t> dst, const AffineMatrix& forward);
int32_t ImgWarp_AffineQuad(ConstView<Pixel4> src, View<Pixel4> dst, const AffineMatrix& forward);

/// Two-plane and three-plane 4:2:0; the format codes are not read. A block's chroma has the position and the weights
/// of its first luma pixel.
int32_t ImgWarp_AffineNV(const PlaneImage& src, const PlaneImage& dst, const AffineMatrix& forward);
int32_t ImgWarp_AffineI420(const PlaneImage& src, const PlaneImage& dst, const AffineMatrix& forward);

}  // namespace zeph
