// Grey dilation (maximum) and erosion (minimum) over the elements of base/extremum.h. `dst` has the size of `src` and
// does not overlap it. The only failure is PERR_NO_MEMORY.
#pragma once

#include "base/task_pool.h"
#include "base/view.h"

namespace zeph {

Result ImgPlane_Dilate3x3(TaskPool* pool, ConstView<uint8_t> src, View<uint8_t> dst);
Result ImgPlane_Erode3x3(TaskPool* pool, ConstView<uint8_t> src, View<uint8_t> dst);
Result ImageMat_DilateRect5(TaskPool* pool, ConstView<uint8_t> src, View<uint8_t> dst);
Result ImageMat_ErodeRect5(TaskPool* pool, ConstView<uint8_t> src, View<uint8_t> dst);
Result ImageMat_ErodeRound5(TaskPool* pool, ConstView<uint8_t> src, View<uint8_t> dst);
Result ImageMat_DilateRect7(TaskPool* pool, ConstView<uint8_t> src, View<uint8_t> dst);
Result ImageMat_ErodeRect7(TaskPool* pool, ConstView<uint8_t> src, View<uint8_t> dst);
Result ImageMat_DilateEllipse7(TaskPool* pool, ConstView<uint8_t> src, View<uint8_t> dst);
Result ImageMat_ErodeEllipse7(TaskPool* pool, ConstView<uint8_t> src, View<uint8_t> dst);
Result ImageMat_DilateEllipse9(TaskPool* pool, ConstView<uint8_t> src, View<uint8_t> dst);
Result ImageMat_ErodeEllipse9(TaskPool* pool, ConstView<uint8_t> src, View<uint8_t> dst);

}  // namespace zeph
