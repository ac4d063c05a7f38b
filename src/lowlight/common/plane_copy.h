#pragma once

#include "base/bands.h"
#include "base/view.h"

namespace zeph {

/// View_Copy in bands: one thread cannot keep up with the memory.
inline void LowLight_CopyPlane(TaskPool* pool, ConstView<uint8_t> src, View<uint8_t> dst) {
  RunBands(pool, src.height, [&](RowRange rows) { View_Copy(src.rows(rows), dst.rows(rows)); });
}

}  // namespace zeph
