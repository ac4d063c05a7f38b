/*
 * Finds the span of nonzero samples in each row or column of a mask, in bands on the pool. Rows
 * are scanned from both ends. Columns are built up row by row, with each band owning a strip of
 * columns, so no two bands write the same span.
 */
#include "engine/image/valid_spans.h"

#include "base/bands.h"
#include "base/vectorised.h"

namespace zeph {
namespace {

PixelSpan SpanOfRow(const uint8_t* row, int width) {
  int first = 0, end = width;
  while (first < end && row[first] == 0) ++first;
  while (first < end && row[end - 1] == 0) --end;
  // Zeros inside the span count as covered: 0 7 0 9 0 gives 1 and 4. In an all-zero row both ends
  // meet at the width.
  return PixelSpan_Make(std::min(first, INT16_MAX), std::min(end, INT16_MAX));
}

ZEPH_VECTORISED void ExtendColumnSpans(const uint8_t* __restrict row, PixelSpan* __restrict spans, int width,
                                       int16_t y) {
  for (int x = 0; x < width; ++x) {
    const bool valid = row[x] != 0;
    const int16_t first = spans[x].first, end = spans[x].end;
    // A negative start means that no valid sample has been met yet, so the rows must come in
    // rising order.
    spans[x].first = (valid & (first < 0)) ? y : first;
    spans[x].end = valid ? static_cast<int16_t>(y + 1) : end;
  }
}

}  // namespace

void ImgPlane_RowRangesFill(TaskPool* pool, ConstView<uint8_t> mask, PixelSpan* ranges, View<uint8_t> out) {
  RunBands(pool, mask.height, [&](RowRange rows) {
    for (int y = rows.begin; y < rows.end; ++y) {
      const PixelSpan span = ranges[y] = SpanOfRow(mask.row(y), mask.width);
      // The span is complete before its row is written, which is what lets `out` be the mask.
      if (!span.empty()) std::memset(out.row(y) + span.first, 255, span.end - span.first);
    }
  });
}

void ImgPlane_ColumnRanges(TaskPool* pool, ConstView<uint8_t> mask, PixelSpan* ranges) {
  RunBands(pool, mask.width, [&](RowRange columns) {
    // ExtendColumnSpans only ever widens a span, so results of an earlier call must be cleared
    // first.
    std::fill_n(ranges + columns.begin, columns.size(), PixelSpan{});
    for (int y = 0; y < mask.height; ++y) {
      ExtendColumnSpans(mask.row(y) + columns.begin, ranges + columns.begin, columns.size(), static_cast<int16_t>(y));
    }
  });
}

}  // namespace zeph
