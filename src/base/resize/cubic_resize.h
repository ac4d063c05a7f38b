// Cubic convolution (a = -0.5) of 8-bit planes. The first pixels of source and destination coincide: there is no
// half-pixel offset. Borders are replicated.
#pragma once

#include <array>
#include <span>

#include "base/task_pool.h"
#include "base/view.h"

namespace zeph {

/// The source samples index - 1 ... index + 2 of a destination position, and their weights in Q10. Each weight is
/// rounded by itself, so that they sum to 1024..1027.
struct CubicTaps {
  int index;
  std::array<int16_t, 4> weights;
};

CubicTaps ImgResize_MapCubic(int position, int srcSize, int dstSize);

/// Writes `rows` of `dst`. `columns` has the taps of each of its columns, and `rowBuffers` 4 * dst.width elements.
void ImgResize_BicubicRows(ConstView<uint8_t> src, View<uint8_t> dst, std::span<const CubicTaps> columns,
                           int32_t* rowBuffers, RowRange rows);

/// Equal sizes copy. Otherwise PERR_INVALID_ARG for a side below 5, or PERR_NO_MEMORY; both write nothing.
Result Resize_U8PlaneGeneral(MemMgr* memory, ConstView<uint8_t> src, View<uint8_t> dst, TaskPool* pool);

/// The same, but exactly twice the size keeps each source sample and puts (-1, 9, 9, -1) / 16 between them.
Result Resize_U8Plane(MemMgr* memory, ConstView<uint8_t> src, View<uint8_t> dst, TaskPool* pool);

}  // namespace zeph
