/*
 * Resizes a mask by picking one source sample for each destination sample. The column indices are
 * computed once and shared read-only by all bands, and a destination row that falls on the same
 * source row as its predecessor is copied from it.
 */
#include "lowlight/fusion/scale_mask.h"

#include "base/bands.h"

namespace zeph {
namespace {

int SourceIndex(int index, int srcLength, int dstLength) {
  // The 64-bit product cannot overflow. Scaling 3 samples to 7, index 4 reads 12 / 7 = 1.
  return static_cast<int>(int64_t{index} * srcLength / dstLength);
}

void Fusion_ScaleMaskTask(ConstView<uint8_t> src, View<uint8_t> dst, const int* columns, RowRange rows) {
  // No source row is -1, so the first row of a band is sampled, never copied from a row that
  // another band may still be writing.
  int previous = -1;
  for (int y = rows.begin; y < rows.end; ++y) {
    const int source = SourceIndex(y, src.height, dst.height);
    const uint8_t* in = src.row(source);
    uint8_t* __restrict out = dst.row(y);
    if (source == std::exchange(previous, source)) {
      std::copy_n(dst.row(y - 1), dst.width, out);
    } else {
      for (int x = 0; x < dst.width; ++x) out[x] = in[columns[x]];
    }
  }
}

}  // namespace

Result Fusion_ScaleMask(MemMgr* memory, TaskPool* pool, ConstView<uint8_t> mask, Size size, Plane<uint8_t>& scaled) {
  Buffer<int> columns;
  RETURN_IF_FAILED(columns.allocate(size.width, memory));
  RETURN_IF_FAILED(scaled.allocate(size, memory));
  for (int x = 0; x < size.width; ++x) columns[x] = SourceIndex(x, mask.width, size.width);
  return RunBands(pool, size.height, [&](RowRange rows) { Fusion_ScaleMaskTask(mask, scaled, columns.data(), rows); });
}

}  // namespace zeph
