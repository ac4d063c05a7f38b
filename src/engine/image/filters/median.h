// Medians of 8-bit planes. `dst` has the size of `src` and does not overlap it.
#pragma once

#include "base/task_pool.h"
#include "base/view.h"

namespace zeph {

/// The median of the ksize x ksize window, with replicated borders. PERR_INVALID_ARG for a size that is even, below 1,
/// or whose half exceeds the width or the height.
Result Median_FilterU8(TaskPool* pool, ConstView<uint8_t> src, View<uint8_t> dst, int ksize);

/// The median of a pixel and its four neighbours, with mirrored borders.
void Median_FilterCross5(TaskPool* pool, ConstView<uint8_t> src, View<uint8_t> dst);

/// The median of a pixel, the one to its right and the one below (above, in the last row). The last column is copied.
void Median_Filter3Tap(TaskPool* pool, ConstView<uint8_t> src, View<uint8_t> dst);

// The remaining filters write only pixels whose window lies inside the plane, and leave the rest of `dst` alone.

/// The median of the (2 radius + 1)^2 window where `mask` is not 0.
void Median_FilterMasked(TaskPool* pool, ConstView<uint8_t> src, View<uint8_t> dst, ConstView<uint8_t> mask,
                         int radius);

/// The same for the pixel pairs where the half-resolution mask m is not 0. With a pool the median is blended in, as
/// ((255 - m) dst + m median + 128) >> 8; without one it replaces the pixel.
void Median_FilterByHalfMask(TaskPool* pool, ConstView<uint8_t> src, View<uint8_t> dst, ConstView<uint8_t> halfMask,
                             int radius);

struct JointMedianParam {
  int ksize;      ///< every second pixel of this window is sampled, starting at its corner
  int threshold;  ///< only values above it are filtered
  float sigmaSpatial;
  float sigmaLuma;
  float sigmaChroma;
};

/// Where `mask` is not 0, the median of `values` weighted by nearness in position, luma and chroma. All planes have one
/// size. A pixel whose weights are all 0 is left alone. PERR_NO_MEMORY.
Result Median_JointWeighted(MemMgr* memory, TaskPool* pool, ConstView<uint8_t> values, ConstView<uint8_t> luma,
                            ConstView<Pixel2> chroma, ConstView<uint8_t> mask, View<uint8_t> dst,
                            const JointMedianParam& param);

}  // namespace zeph
