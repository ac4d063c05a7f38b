// Box means and Gaussian blurs of 8-bit planes, with replicated borders. `dst` has the size of `src` and does not
// overlap it. They fail with PERR_NO_MEMORY. For the truncating box mean see base/box_sum.h.
#pragma once

#include <array>

#include "base/task_pool.h"
#include "base/view.h"

namespace zeph {

/// The rounded mean of the (2 radius + 1)^2 window. PERR_INVALID_ARG for a negative radius.
Result ImgPlane_BoxMeanU8(TaskPool* pool, ConstView<uint8_t> src, View<uint8_t> dst, int radius);

/// Taps 1 2 1.
Result ImgPlane_GaussianBlur3x3U8(TaskPool* pool, ConstView<uint8_t> src, View<uint8_t> dst);

/// Taps 1 4 6 4 1.
Result ImgPlane_GaussianBlur5x5U8(TaskPool* pool, ConstView<uint8_t> src, View<uint8_t> dst);

/// Taps 8 28 56 72 56 28 8. A tap beyond the end of a row takes the centre sample, not the edge sample.
Result ImgPlane_GaussianBlur7U8(TaskPool* pool, ConstView<uint8_t> src, View<uint8_t> dst);

/// The passes across a row, unscaled, and the pass down seven such rows, rounded.
void ImgRow_Gauss5H(uint16_t* out, const uint8_t* in, int width);
void ImgRow_Gauss7H(uint16_t* out, const uint8_t* in, int width);
void ImgRow_Gauss7V(const std::array<const uint16_t*, 7>& rows, uint8_t* out, int width);

}  // namespace zeph
