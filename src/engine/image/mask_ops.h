// Making and combining 8-bit masks; a test that holds gives 255, else 0. The size is that of the first plane, the
// others are at least as large, and the destination may be one of the sources.
#pragma once

#include "base/task_pool.h"
#include "base/view.h"

namespace zeph {

/// a != 0 and b != 0
void ImageMat_AndMasks(TaskPool* pool, ConstView<uint8_t> a, ConstView<uint8_t> b, View<uint8_t> dst);

/// a = max(a, b)
void ImageMat_MaxInPlace(TaskPool* pool, View<uint8_t> a, ConstView<uint8_t> b);

/// dst = max(a - b, 0)
void ImageMat_SubtractSat(TaskPool* pool, ConstView<uint8_t> a, ConstView<uint8_t> b, View<uint8_t> dst);

/// plane != 0
void ImgPlane_BinarizeNonZero(TaskPool* pool, View<uint8_t> plane);

/// src < threshold
void ImageMat_ThresholdBelow(TaskPool* pool, ConstView<uint8_t> src, View<uint8_t> dst, int threshold);

/// src > threshold
void ImageMat_ThresholdAbove(TaskPool* pool, ConstView<uint8_t> src, View<uint8_t> dst, int threshold);

/// 0 < src < threshold
void ImgPlane_ThresholdNonZeroBelow(TaskPool* pool, ConstView<uint8_t> src, View<uint8_t> dst, int threshold);

/// |a - b| > threshold
void ImageMat_AbsDiffThreshold(TaskPool* pool, ConstView<uint8_t> a, ConstView<uint8_t> b, View<uint8_t> dst,
                               int threshold);

}  // namespace zeph
