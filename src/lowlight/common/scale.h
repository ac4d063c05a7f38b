// Scaling by 2 and 4 without a low-pass filter. Enlarging keeps the source samples at their multiplied positions, puts
// rounded linear blends between them, and repeats the last column and row. Source and destination must not overlap.
#pragma once

#include "base/task_pool.h"
#include "base/view.h"

namespace zeph {

/// Reduces by 2^reduceShift (by picking samples) or enlarges by 2^enlargeShift. One shift is 0 and the other 1 or 2,
/// else PERR_UNSUPPORTED. PERR_INVALID_ARG when there is a destination but no source.
Result LowLight_ResizePow2I32(TaskPool* pool, ConstView<int32_t> src, View<int32_t> dst, int reduceShift,
                              int enlargeShift);

/// In rows and in pairs of the destination; none is negative.
struct LowLightMargins {
  int top = 0;
  int bottom = 0;
  int left = 0;
  int right = 0;
};

/// Doubles interleaved chroma into the rows `rows.begin + top` to `rows.end - bottom` of `dst`, between the left and
/// right margins; the source's origin lands at (left, top). It writes whole blocks of 2 x 2 pairs, so an odd extent
/// reaches one step into its margin. When `rows.end - bottom` is odd, the last of `rows` repeats the row above it.
void LowLight_Upsample2x(ConstView<Pixel2> src, View<Pixel2> dst, RowRange rows, LowLightMargins margins = {});

/// LowLight_Upsample2x into all of `dst`.
Result LowLight_Upsample2xBands(TaskPool* pool, ConstView<Pixel2> src, View<Pixel2> dst);

}  // namespace zeph
