// The part of each row or column that a validity mask covers.
#pragma once

#include "base/task_pool.h"
#include "base/view.h"

namespace zeph {

/// From the first nonzero sample to one past the last; {-1, -1} when there is none.
struct ValidSpan {
  int16_t first;
  int16_t end;

  bool empty() const { return first < 0 || end <= first; }
  bool operator==(const ValidSpan&) const = default;
};

/// Writes one span per row, and sets it to 255 in `out`, which may be the mask. The rest of `out` is left alone.
void ImgPlane_RowRangesFill(TaskPool* pool, ConstView<uint8_t> mask, ValidSpan* ranges, View<uint8_t> out);

/// Writes one span per column.
void ImgPlane_ColumnRanges(TaskPool* pool, ConstView<uint8_t> mask, ValidSpan* ranges);

}  // namespace zeph
