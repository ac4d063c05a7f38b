// Filters over 3 x 3 to 7 x 7 pixels. All planes of a call have one size, unless stated, and `tmp` is scratch that
// overlaps no other. PRIM_ERR_NULL for a null plane; PRIM_ERR_IMAGE for differing sizes or a side below the least
// stated.
#pragma once

#include "base/result.h"
#include "base/view.h"

namespace zeph {

// Sides of at least 2.

/// The window is clipped to the plane. `dst` may be `src`. Also PRIM_ERR_NO_MEMORY.
int32_t ImgFilter_Max3x3(ConstView<uint8_t> src, View<uint8_t> dst, View<uint8_t> tmp);
int32_t ImgFilter_Min3x3(ConstView<uint8_t> src, View<uint8_t> dst, View<uint8_t> tmp);

/// Down, then across, each pass (a + b + c) * 85 >> 8 with its two end lines copied. It darkens: 255 gives 253.
int32_t ImgFilter_Mean3x3(ConstView<uint8_t> src, View<uint8_t> dst, View<uint8_t> tmp);

/// These copy the outermost pixels: the sum * 28 >> 8; the median; (|Gx| + |Gy|) / 2, saturated.
int32_t ImgFilter_Mean3x3Pitch(ConstView<uint8_t> src, View<uint8_t> dst);
int32_t ImgFilter_Median3x3(ConstView<uint8_t> src, View<uint8_t> dst);
int32_t ImgFilter_SobelMag3x3(ConstView<uint8_t> src, View<uint8_t> dst);

// Sides of at least 6.

/// Gaussians of 7 taps down, then across, each pass with the three lines at both its ends copied.
int32_t ImgFilter_Gauss7F32(ConstView<float> src, View<float> dst, View<float> tmp);
int32_t ImgFilter_Gauss7U16(ConstView<uint16_t> src, View<uint16_t> dst, View<uint16_t> tmp);

/// The same in one pass, with a frame of three pixels copied.
int32_t ImgFilter_Gauss7x7F32(ConstView<float> src, View<float> dst);
int32_t ImgFilter_Gauss7x7U16(ConstView<uint16_t> src, View<uint16_t> dst);

/// Halves a plane with sides of at least 5, rounding the size up, by taps 1 4 6 4 1 rounded on each axis. The top is
/// mirrored and the other borders replicated. `work` has 5 rows of the destination's width.
int32_t ImgFilter_PyrDown5(uint8_t* work, ConstView<uint8_t> src, View<uint8_t> dst);

}  // namespace zeph
