// Conversion between pixel formats on the calling thread. Colours are full-range BT.601; which approximation a pair
// uses stands in base/convert/kernel_table.cpp.
//
// Every plane is addressed with its own pitch. Chroma is point sampled on the way down and repeated on the way up.
// Decoders leave an odd last column, and from 4:2:0 an odd last row, as they are; only those from YV12 cover them.
// Packed 4:2:2 has no odd last column.
//
// Results: PRIM_ERR_NULL for a null image or plane; PRIM_ERR_IMAGE for the wrong formats, unequal sizes or a size below
// the pair's minimum (at most 2 x 2; NV41 needs multiples of 4). A failure writes nothing.
#pragma once

#include "base/plane_image.h"
#include "base/result.h"

namespace zeph {

/// Whether subsampled chroma planes have samples for an odd last column and row.
enum class ChromaExtent {
  kRoundedDown,  ///< the sizes of PixelFormat_GetLayout: none is written, and the samples beside them are read
  kRoundedUp,
};

/// Converts any supported pair. Decoders into BGRA32 and RGBA32 write `alpha` into every pixel. NV41 and NV21 images
/// may share their planes.
int32_t ImgCvt_Convert(const PlaneImage* src, const PlaneImage* dst, uint8_t alpha = 255,
                       ChromaExtent extent = ChromaExtent::kRoundedDown);

/// The kernel of one pair: it refuses images of any other formats.
template <PixelFormat From, PixelFormat To>
int32_t ImgCvt_Pair(const PlaneImage* src, const PlaneImage* dst) {
  if (src && dst && (src->u32Format != From || dst->u32Format != To)) return PRIM_ERR_IMAGE;
  return ImgCvt_Convert(src, dst);
}

inline constexpr auto& ImgCvt_BGR24ToYUYV = ImgCvt_Pair<PIXEL_BGR24, PIXEL_YUYV>;
inline constexpr auto& ImgCvt_BGR24ToNV21 = ImgCvt_Pair<PIXEL_BGR24, PIXEL_NV21>;
inline constexpr auto& ImgCvt_RGB24ToNV21 = ImgCvt_Pair<PIXEL_RGB24, PIXEL_NV21>;
inline constexpr auto& ImgCvt_NV21ToBGR24 = ImgCvt_Pair<PIXEL_NV21, PIXEL_BGR24>;
inline constexpr auto& ImgCvt_NV21ToRGB24 = ImgCvt_Pair<PIXEL_NV21, PIXEL_RGB24>;
inline constexpr auto& ImgCvt_RGBA32ToBGR24 = ImgCvt_Pair<PIXEL_RGBA32, PIXEL_BGR24>;

/// Conversions of whole images that lie in one buffer each, without padding and with their planes back to back.
int32_t ImgCvt_PackedRGB24ToBGR24(const uint8_t* src, uint8_t* dst, Size size);
int32_t ImgCvt_PackedYUYVToI420(const uint8_t* src, uint8_t* dst, Size size);
int32_t ImgCvt_PackedI420ToNV12(const uint8_t* src, uint8_t* dst, Size size);

}  // namespace zeph
