// Medians of a cross of samples in interleaved chroma, each channel by itself. The planes are of one size, at least 3
// pairs by 2 rows, and do not overlap.
#pragma once

#include "lowlight/fusion/merge/image.h"

namespace zeph {

/// Five samples; borders are mirrored.
void Fusion_MedianCross3UV(ConstView<uint8_t> src, View<uint8_t> dst, uint16_t* rowBuffer);

/// Nine samples; columns are mirrored, but rows are replicated.
void Fusion_MedianCross5UV(ConstView<uint8_t> src, View<uint8_t> dst, uint16_t* rowBuffer);

}  // namespace zeph
