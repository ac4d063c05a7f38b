// Bringing one camera's grey image to the brightness of the other's, through a tone curve.
#pragma once

#include <array>

#include "base/result.h"
#include "base/spans.h"
#include "base/view.h"

namespace zeph {

using ToneLut = std::array<uint8_t, 256>;

/// 255 ln(1 + (gain - 1) i / norm) / ln(gain), with entry 0 equal to entry 1; the identity for a gain of at most 1.
ToneLut BuildLogToneLut(double gain, double norm);

/// Adjusts `image` in place, unless its mean is within a twentieth of the reference's. Always POK.
Result ImageMat_MatchBrightness(ConstView<uint8_t> reference, View<uint8_t> image);

/// Measures and adjusts only within the spans; each table has one for every row of its image.
void ImageMat_MatchBrightnessRanges(ConstView<uint8_t> reference, View<uint8_t> image, const PixelSpan* referenceRanges,
                                    const PixelSpan* imageRanges);

/// Measures `image` within `rect` and adjusts all of it. A rectangle that is empty or reaches outside changes nothing.
void ImageMat_MatchBrightnessInRect(ConstView<uint8_t> reference, View<uint8_t> image, const Rect& rect);

}  // namespace zeph
