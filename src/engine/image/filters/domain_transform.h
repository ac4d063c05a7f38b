// The domain-transform filter. Along each row and column a coordinate advances by 1 + (sigmaS / sigmaR) |guide step|
// per pixel, and a box in that coordinate averages only pixels on the same side of an edge.
#pragma once

#include "base/task_pool.h"
#include "engine/image/image_mat.h"

namespace zeph {

/// Filters an IMT_U8C1 image in place, guided by itself. PERR_INVALID_ARG unless sigmaS / sigmaR is a whole number in
/// 0..255; PERR_NO_MEMORY.
Result DomainTransform_Filter(TaskPool* pool, ImageMat& image, int iterations, MemMgr* memory, float sigmaS,
                              float sigmaR);

/// Filters one-channel `data` in place by an IMT_U8C1 guide of its size. 8- and 16-bit unsigned data with a whole ratio
/// are filtered in integers, all else in floats. PERR_INVALID_ARG for other matrices, a ratio that is negative or not
/// finite, or one above 255 in integers; PERR_NO_MEMORY.
Result DomainTransform_FilterJoint(TaskPool* pool, const ImageMat& guide, ImageMat& data, int iterations,
                                   MemMgr* memory, float sigmaS, float sigmaR);

}  // namespace zeph
