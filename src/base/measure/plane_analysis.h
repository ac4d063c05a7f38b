// Per-pixel differences and colour classes. The planes of a call have one size. PRIM_ERR_NULL for a null plane or
// table.
#pragma once

#include "base/measure/integral.h"

namespace zeph {

/// |a - b|.
int32_t ImgDiff_Abs(ConstView<uint8_t> a, ConstView<uint8_t> b, View<uint8_t> out);

/// min(|c - a|, |c - b|). PRIM_ERR_IMAGE for an empty size.
int32_t ImgDiff_MinAbs3(ConstView<uint8_t> a, ConstView<uint8_t> b, ConstView<uint8_t> c, View<uint8_t> out);

/// The same within `region`, if given, and 0 outside it.
int32_t ImgDiff_MinAbs3Rect(ConstView<uint8_t> a, ConstView<uint8_t> b, ConstView<uint8_t> c, View<uint8_t> out,
                            const ImgRegion* region);

/// The first byte of each pair. PRIM_ERR_IMAGE for a width below 8.
int32_t ImgUtil_TakeEvenBytes(ConstView<Pixel2> src, View<uint8_t> dst);

/// Indexed by the top 3 bits of Y, 5 of U and 5 of V. The class is an entry's lowest byte.
using ColorClassTable = std::array<uint64_t, 8192>;

/// Writes the class of each pixel of an I422H image within `region`, if given, and 0 outside it, into the image's
/// fourth plane. Another format gives PRIM_ERR_NULL too.
int32_t ImgColor_ClassLookupRect(const PlaneImage* image, const ColorClassTable* table, const ImgRegion* region);

/// The same for the whole image, where each block of 2 x 2 takes the class of its first pixel.
int32_t ImgColor_ClassLookup422(const PlaneImage* image, const ColorClassTable* table);

}  // namespace zeph
