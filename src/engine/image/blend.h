// Mixing two planes pixel by pixel: weight 0 takes `a`, the full weight `b`. The area is the columns of `a` by the rows
// of `dst`, which may be one of the sources.
#pragma once

#include "base/task_pool.h"
#include "base/view.h"

namespace zeph {

/// (a (255 - m) + b m + 128) >> 8. The weights sum to 255, so values above 128 lose one level.
void ImageMat_BlendByMask(TaskPool* pool, ConstView<uint8_t> a, ConstView<uint8_t> b, View<uint8_t> dst,
                          ConstView<uint8_t> mask);

/// (a (128 - w) + b w + 64) >> 7, for w in 0..128.
void ImageMat_BlendByWeight128(TaskPool* pool, ConstView<uint8_t> a, ConstView<uint8_t> b, View<uint8_t> dst,
                               ConstView<uint8_t> weight);

/// (a (256 - w) + b w + 128) >> 8 for both bytes of pair (x, y), with w at (2x, 2y) of the full-resolution `weight`.
void ImageMat_BlendUVByWeight(TaskPool* pool, ConstView<Pixel2> a, ConstView<Pixel2> b, View<Pixel2> dst,
                              ConstView<uint8_t> weight);
void ImageMat_BlendUVByWeightBand(ConstView<Pixel2> a, ConstView<Pixel2> b, View<Pixel2> dst, ConstView<uint8_t> weight,
                                  RowRange rows);

}  // namespace zeph
