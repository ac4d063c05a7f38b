// Resizing to any size, in row bands, at half-pixel centres and rounded. The caller sizes `dst`, which shares no pixels
// with `src`. Neither the pool nor the number of bands changes a result. See fixed_scale.h for factors of 2 and 4.
#pragma once

#include "base/owners.h"
#include "base/task_pool.h"
#include "engine/image/image_mat.h"

namespace zeph {

/// A source index, and the distance from it to the sampled position in 1/128 pixel (0..128).
struct ResizeEntry {
  uint16_t index;
  uint16_t weight;
};

/// Where each destination column and row samples the source. Worth keeping while the sizes repeat; any number of
/// threads may use one set at once.
struct ResizeTables {
  Buffer<ResizeEntry> pTable;  ///< the columns, then the rows
  int channels = 0;
  Size srcSize;
  Size dstSize;
};

/// Replaces the tables; after a failure they are empty. PERR_INVALID_ARG for a negative size, or a source that is empty
/// or has a side above 65536; PERR_NO_MEMORY.
[[nodiscard]] Result ImageMat_BuildResizeTables(MemMgr* memory, Size src, int channels, Size dst, ResizeTables& tables);

/// Bilinear, with the tables' channel count. Equal sizes copy. Otherwise PERR_INVALID_ARG when the tables are empty or
/// were built for a larger source or a smaller destination, PERR_UNSUPPORTED for other than 1 or 2 channels, or
/// PERR_NO_MEMORY.
Result ImageMat_ResizeBilinearU8(TaskPool* pool, const ImageMat& src, ImageMat& dst, const ResizeTables& tables);

/// The nearest sample; halfway goes to the later one. As above, but for one channel only.
Result ImageMat_ResizeNearestU8(TaskPool* pool, const ImageMat& src, ImageMat& dst, const ResizeTables& tables);
Result ImgPlane_ResizeNearest32(TaskPool* pool, ConstView<int32_t> src, View<int32_t> dst, const ResizeTables& tables);

/// The two for one channel, with tables of their own.
Result ImgPlane_ResizeBilinearU8(TaskPool* pool, MemMgr* memory, ConstView<uint8_t> src, View<uint8_t> dst);
Result ImgPlane_ResizeNearestU8(TaskPool* pool, MemMgr* memory, ConstView<uint8_t> src, View<uint8_t> dst);

/// Averages areas when neither side grows, and is bilinear otherwise. A pitch of 0 means packed rows. An empty `dst`
/// does nothing. PERR_INVALID_ARG for an empty source; PERR_NO_MEMORY.
Result ImgPlane_ResizeU8(TaskPool* pool, MemMgr* memory, ConstView<uint8_t> src, View<uint8_t> dst);
Result ImgPlane_ResizeUV(TaskPool* pool, MemMgr* memory, ConstView<Pixel2> src, View<Pixel2> dst);

}  // namespace zeph
