// The small box means on which frames are compared. Planes have one channel or two interleaved ones; borders are
// replicated. `dst` does not overlap `src`.
#pragma once

#include "lowlight/fusion/merge/image.h"

namespace zeph {

/// Radius 1 or 2, truncated exactly like Fusion_BoxFilter.
void Fusion_BoxFilterInBuffer(ConstView<uint8_t> src, View<uint8_t> dst, int channels, int radius, uint16_t* rowBuffer);

/// 5 x 5, rounded. Writes only `rows` of `dst`.
void Fusion_FineBoxMean(ConstView<uint8_t> src, View<uint8_t> dst, int channels, RowRange rows, uint16_t* rowBuffer);

/// The same at the even rows and columns only, packed into a `dst` of half the size.
void Fusion_FineBoxMeanEven(ConstView<uint8_t> src, View<uint8_t> dst, int channels, uint16_t* rowBuffer);

}  // namespace zeph
