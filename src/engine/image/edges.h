// Edge maps from the 3 x 3 Sobel gradients, mirrored at the borders. `dst` has the size of `src` and does not overlap
// it.
#pragma once

#include "base/task_pool.h"
#include "base/view.h"

namespace zeph {

/// min(|d/dx|, clip), or 0 when that is below `threshold`. The first and last columns get `clip` (1..127).
void ImgPlane_SobelXThreshold(TaskPool* pool, ConstView<uint8_t> src, View<uint8_t> dst, int threshold, int clip);

/// The same for d/dy, in every column. The first and last rows get 0.
void ImgPlane_SobelYThreshold(TaskPool* pool, ConstView<uint8_t> src, View<uint8_t> dst, int threshold, int clip);

/// One row of ImgPlane_SobelYThreshold.
void ImgRow_SobelAbsClip(const uint8_t* above, const uint8_t* below, uint8_t* out, int width, int threshold, int clip);

/// Canny's edges as 255, on |dx| + |dy| or, with `l2Gradient`, the Euclidean magnitude. With a pool each of up to 4
/// bands is traced alone, so `bandCount` is part of the result. PERR_NO_MEMORY.
Result ImageMat_Canny(MemMgr* memory, TaskPool* pool, int bandCount, ConstView<uint8_t> src, View<uint8_t> dst,
                      bool l2Gradient, double lowThreshold, double highThreshold);

}  // namespace zeph
