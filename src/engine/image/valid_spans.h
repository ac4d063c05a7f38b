// The part of each row or column that a validity mask covers: from the first nonzero sample to one past the last, or
// {-1, -1} when there is none.
#pragma once

#include "base/spans.h"
#include "base/task_pool.h"
#include "base/view.h"

namespace zeph {

/// Writes one span per row, and sets it to 255 in `out`, which may be the mask. The rest of `out` is left alone.
void ImgPlane_RowRangesFill(TaskPool* pool, ConstView<uint8_t> mask, PixelSpan* ranges, View<uint8_t> out);

/// Writes one span per column.
void ImgPlane_ColumnRanges(TaskPool* pool, ConstView<uint8_t> mask, PixelSpan* ranges);

}  // namespace zeph
