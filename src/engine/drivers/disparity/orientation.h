// The matcher wants the auxiliary camera on the right, so images are turned clockwise by the capture's degree on their
// way in, and results are turned back. A degree that is no right angle gives PERR_UNSUPPORTED.
#pragma once

#include <span>

#include "base/task_pool.h"
#include "calib/resample/rectify_resize.h"

namespace zeph {

/// The main image at the disparity size.
struct WorkingPlanes {
  View<uint8_t> luma;
  View<Pixel2> chroma;  ///< one pair per pixel, V first
  View<Pixel3> color;   ///< may be empty
};

/// `dst` has the turned size. At degree 0 it may be `src`.
Result DispDriver_RotatePlane(TaskPool* pool, ConstView<uint8_t> src, View<uint8_t> dst, int degree);
Result RotateYUVAndColor(TaskPool* pool, const WorkingPlanes& src, const WorkingPlanes& dst, int degree);
Result RotateYUVAndGray(TaskPool* pool, const RectifiedPlanes& src, const RectifiedPlanes& dst, int degree);

/// Turns an 8-bit matrix back. PERR_NO_MEMORY.
Result DispDriver_RotateMat(TaskPool* pool, ImageMat& mat, int degree);

/// Turns faces and their codes back from a map of the size `map`.
void DispDriver_RotateFaces(std::span<Rect> faces, std::span<int32_t> codes, Size map, int degree);

}  // namespace zeph
