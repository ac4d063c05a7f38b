// Bilinear resizers that step in fixed point from the first source pixel, without half-pixel centring; several change
// the pixel layout on the way. Results are truncated and chroma is point sampled. Positions at or past the last source
// pixel take that pixel. YUV images have even widths, and 4:2:0 images even heights.
//
// They allocate nothing: `work` is the caller's scratch, of at least the stated number of elements for a destination
// width w. PRIM_ERR_NULL for a null work buffer or plane; PRIM_ERR_IMAGE for too small a work buffer, a source side
// below 2 or a source wider than 65536. A failure writes nothing. Only the first function reads the format codes.
#pragma once

#include <span>

#include "base/plane_image.h"
#include "base/result.h"

namespace zeph {

/// 5 w.
int32_t ImgResize_YUYVToSP422(std::span<uint16_t> work, const PlaneImage* src, const PlaneImage* dst);

/// To the planes of I422H, or of I420 (where all sides are at least 3). 4 w + w / 2.
int32_t ImgResize_YUYVToPlanar422(std::span<uint16_t> work, const PlaneImage& src, const PlaneImage& dst);
int32_t ImgResize_YUYVToPlanar420(std::span<uint16_t> work, const PlaneImage& src, const PlaneImage& dst);

/// The luma alone. 6 w.
int32_t ImgResize_YUYVToGray(std::span<uint16_t> work, const PlaneImage& src, View<uint8_t> dst);

/// NV21 to YUYV; a source with an odd side is refused. 4 w + w / 2.
int32_t ImgResize_SemiPlanarToYUYV(std::span<uint16_t> work, const PlaneImage& src, const PlaneImage& dst);

/// Two-plane 4:2:0 images, given by their luma planes: the chroma rows follow them at the same pitch. Positions have 16
/// fractional bits, or 8. 4 w + w / 2.
int32_t ImgResize_SemiPlanarFixed(std::span<uint16_t> work, ConstView<uint8_t> src, View<uint8_t> dst);
int32_t ImgResize_SemiPlanarFixed8(std::span<uint16_t> work, ConstView<uint8_t> src, View<uint8_t> dst);

/// 8 w.
int32_t ImgResize_Pixel24Bilinear(std::span<uint16_t> work, ConstView<Pixel3> src, View<Pixel3> dst);

/// All sides are at least 3, and `crop` lies inside the source. 10 w.
int32_t ImgResize_Pixel32Bilinear(std::span<uint16_t> work, ConstView<Pixel4> src, View<Pixel4> dst);
int32_t ImgResize_Pixel32CropBilinear(std::span<uint16_t> work, ConstView<Pixel4> src, View<Pixel4> dst,
                                      const Rect& crop);

/// Y, U and V of every fourth pixel of every second row, into three planes of at least that size. `region`, if given,
/// is in destination pixels with right and bottom inclusive, starts at an even column, and lies inside them.
int32_t ImgResize_YUYVDecimate(const PlaneImage& src, const std::array<View<uint8_t>, 3>& planes, const Rect* region);

}  // namespace zeph
