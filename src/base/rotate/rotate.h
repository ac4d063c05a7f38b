// Right-angle rotations, mirrors and flips. Source and destination never share pixels.
//
// Angles are clockwise: pixel (x, y) of a W x H source goes to (H - 1 - y, x) for 90, to (W - 1 - x, H - 1 - y) for
// 180 and to (y, W - 1 - x) for 270.
#pragma once

#include "base/plane_image.h"
#include "base/result.h"

namespace zeph {

constexpr bool Rotate_IsTurn(int angle) { return angle == 90 || angle == 180 || angle == 270; }

constexpr Size Rotate_TurnedSize(Size size, int angle) {
  return angle == 90 || angle == 270 ? Size{size.height, size.width} : size;
}

/// Writes `rows` of the turned source to the same rows of `dst`. Nothing is checked. T is uint8_t, Pixel2 or Pixel3.
template <typename T>
void Rotate_Rows(int angle, ConstView<T> src, View<T> dst, RowRange rows);

/// In a destination larger than the turned source, 90 fills the top left, 180 the bottom right and 270 the bottom
/// left. Does nothing for another angle, an empty plane or too small a destination.
void ImgUtil_RotatePlane(int angle, ConstView<uint8_t> src, View<uint8_t> dst);
void ImgUtil_RotatePairPlane(int angle, ConstView<Pixel2> src, View<Pixel2> dst);

/// Mode 1 turns by 90, mode 3 by 270 (both only from 8 rows up) and any other by 180. Null does nothing.
void ImgUtil_RotateNV21(const PlaneImage* src, const PlaneImage* dst, int mode);

/// Left to right, and upside down. PRIM_ERR_NULL for a null image or plane; PRIM_ERR_IMAGE when the source is not NV21
/// or the destination is smaller.
int32_t ImgUtil_MirrorNV21(const PlaneImage* src, const PlaneImage* dst);
int32_t ImgUtil_FlipNV21(const PlaneImage* src, const PlaneImage* dst);

}  // namespace zeph
