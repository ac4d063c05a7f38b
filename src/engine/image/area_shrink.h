// Shrinking by area: each output pixel is the mean of the source pixels that its cell covers, those at the cell's edges
// counting by their covered fraction. Callers use ImgPlane_ResizeU8 and ImgPlane_ResizeUV.
#pragma once

#include "base/task_pool.h"
#include "base/view.h"

namespace zeph {

/// Neither plane is empty, and `dst` is nowhere larger than `src`. T is uint8_t or Pixel2. PERR_NO_MEMORY.
template <typename T>
Result ImgPlane_ShrinkByArea(TaskPool* pool, MemMgr* memory, ConstView<T> src, View<T> dst);

}  // namespace zeph
