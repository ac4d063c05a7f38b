// Colours as bytes of hue, saturation and lightness, in that order. Red has hue 0, green 85, blue and grey 170. The hue
// does not wrap: purples on the red side give 0.
#pragma once

#include "base/result.h"
#include "base/view.h"

namespace zeph {

Pixel3 ImgCvt_BGRToHLSPixel(uint8_t blue, uint8_t green, uint8_t red);

/// Eight pixels, packed or channel by channel.
void ImgCvt_BGR24ToHLS8(const Pixel3* src, Pixel3* dst);
void ImgCvt_BGRVecToHLS8(Pixel3* dst, const uint8_t* blue, const uint8_t* green, const uint8_t* red);

// PRIM_ERR_NULL for a null plane; PRIM_ERR_IMAGE for differing sizes or a side below 3.

int32_t ImgCvt_BGR24ToHLS(ConstView<Pixel3> src, View<Pixel3> dst);
int32_t ImgCvt_I420ToHLS(ConstView<uint8_t> luma, ConstView<uint8_t> u, ConstView<uint8_t> v, View<Pixel3> dst);

/// The first colour named is in the top bits. The fields are shifted up, not stretched, so white is not quite white.
int32_t ImgCvt_RGB565ToHLS(ConstView<uint16_t> src, View<Pixel3> dst);
int32_t ImgCvt_BGR565ToHLS(ConstView<uint16_t> src, View<Pixel3> dst);

}  // namespace zeph
