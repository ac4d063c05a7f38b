// The loop behind the operations whose result at a pixel depends on that pixel alone. For source files only.
#pragma once

#include "base/bands.h"
#include "base/vectorised.h"
#include "base/view.h"

namespace zeph {

template <typename Formula, typename... Rows>
ZEPH_VECTORISED static void Pointwise_Row(uint8_t* dst, int width, Formula formula, Rows... rows) {
  for (int x = 0; x < width; ++x) dst[x] = static_cast<uint8_t>(formula(rows[x]...));
}

/// dst = formula(sources...) within `size`. The formula captures by value, or its loop will not vectorise.
template <typename Formula, typename... Sources>
static void Pointwise_Apply(TaskPool* pool, Size size, View<uint8_t> dst, Formula formula, Sources... sources) {
  RunBands(pool, size.height, [&](RowRange rows) {
    for (int y = rows.begin; y < rows.end; ++y) Pointwise_Row(dst.row(y), size.width, formula, sources.row(y)...);
  });
}

}  // namespace zeph
