// Small operations on whole planes. Here and in the rest of this folder a null pool means the calling thread.
#pragma once

#include "base/task_pool.h"
#include "base/view.h"

namespace zeph {

/// Turns VU pairs into UV pairs and back, in place.
void ImageMat_SwapBytePairs(TaskPool* pool, View<Pixel2> pairs);

/// Copies `src` to (left, top) of `dst` and mirrors it into the margins without repeating the edge sample. `dst` has
/// room for the margins and does not overlap `src`.
void ImgPlane_CopyMirrorBorder(ConstView<uint8_t> src, View<uint8_t> dst, int left, int right, int top, int bottom);

/// Hue is 0..179 for the full circle; saturation and value are 0..255. `hsv` may be `bgr`.
void ImgPlane_BGRToHSV(TaskPool* pool, ConstView<Pixel3> bgr, View<Pixel3> hsv);

}  // namespace zeph
