// Clockwise rotations by 90, 180 or 270 degrees in row bands (see base/rotate/rotate.h for the geometry).
//
// The turned source goes to the top left of `dst`, with which it shares no pixels. PERR_UNSUPPORTED for another angle,
// PERR_INVALID_ARG when `dst` cannot hold it.
#pragma once

#include "base/task_pool.h"
#include "base/view.h"

namespace zeph {

Result ImgPlane_RotateU8(TaskPool* pool, int angle, ConstView<uint8_t> src, View<uint8_t> dst);
Result ImgPlane_RotateUV(TaskPool* pool, int angle, ConstView<Pixel2> src, View<Pixel2> dst);

/// Also takes the angle 0, which copies.
Result ImgPlane_RotateBGR24(TaskPool* pool, int angle, ConstView<Pixel3> src, View<Pixel3> dst);

}  // namespace zeph
