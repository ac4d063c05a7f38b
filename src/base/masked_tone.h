#pragma once

#include <span>

#include "base/result.h"
#include "base/view.h"

namespace zeph {

/// Tones the 2 x 2 blocks of an NV21 image in place, each by the mean of its four `mask` bytes: luma moves toward
/// `curve`, and chroma warms by up to 9 levels, in proportion to `strength` (Q8). Only whole blocks that all three
/// planes cover are touched. Always PRIM_OK.
int32_t ImgUtil_MaskedToneNV21(View<uint8_t> luma, View<Pixel2> chroma, ConstView<uint8_t> mask,
                               std::span<const uint32_t, 256> curve, uint16_t strength);

}  // namespace zeph
