// Box means whose cost per pixel does not depend on the window. Borders are replicated. PRIM_ERR_NULL for a null plane
// or buffer, PRIM_ERR_IMAGE for sizes other than those stated.
#pragma once

#include "base/task_pool.h"
#include "base/view.h"

namespace zeph {

/// The rounded mean of 2 radius + 1 pixels square; a radius above the width becomes (width - 1) | 1. The planes have
/// one size and do not overlap. Also PRIM_ERR_NO_MEMORY.
int32_t ImgFilter_BoxMean(TaskPool* pool, ConstView<uint8_t> src, View<uint8_t> dst, int radius);

/// The sums of 2 radius + 1 neighbours, for `count` bytes that are adjacent, or two apart.
void ImgFilter_BoxRowSum(const uint8_t* row, uint16_t* sums, int radius, int count);
void ImgFilter_BoxRowSum2(const uint8_t* row, uint16_t* sums, int radius, int count);

struct BoxMeanWork {
  uint32_t* columnSums;  ///< one row
  uint16_t* rowSums;     ///< as many rows as the window has
};

/// The mean of `size` pixels square, truncated in Q23. `size` is odd and in 3..257, and is cut to the width; the sides
/// are at least 4. `dst` may be `src`.
int32_t ImgFilter_BoxMeanOdd(ConstView<uint8_t> src, View<uint8_t> dst, BoxMeanWork work, int size);

/// The same in place, for the first byte of each pair. The width is even.
int32_t ImgFilter_BoxMeanOdd2(View<Pixel2> samples, BoxMeanWork work, int size);

/// The rounded mean of 1 << log2Size pixels square of a YUYV image, in place; pixels whose window does not fit keep
/// their values. `integrals` is scratch for Y, U and V: height + 1 rows of the samples of a row and one more.
int32_t ImgFilter_BoxMeanYUYV(View<Pixel2> image, const std::array<uint32_t*, 3>& integrals, int log2Size);

}  // namespace zeph
