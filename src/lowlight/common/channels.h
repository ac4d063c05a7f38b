// Between interleaved pixels and one plane per channel. Inputs and outputs have one size and do not overlap.
#pragma once

#include "base/view.h"

namespace zeph {

void LowLight_SplitPairs(ConstView<Pixel2> pairs, View<uint8_t> first, View<uint8_t> second);
void LowLight_MergePairs(ConstView<uint8_t> first, ConstView<uint8_t> second, View<Pixel2> pairs);

/// Full-range BT.601 in Q14, rounded, with one U and one V for each pixel.
void LowLight_YuvToBgrRows(ConstView<uint8_t> luma, ConstView<uint8_t> u, ConstView<uint8_t> v, View<Pixel3> bgr);

}  // namespace zeph
