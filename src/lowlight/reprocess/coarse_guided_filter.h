// Removing low-frequency luma noise with a guided filter on the coarsest level of a fixed-point wavelet pyramid.
#pragma once

#include <span>

#include "base/task_pool.h"
#include "base/view.h"

namespace zeph {

/// The mean over a square window with replicated borders, in single precision and truncated. A window's sum wraps at 32
/// bits. `dst` has the size of `src` and does not overlap it. After PERR_NO_MEMORY nothing has been written.
Result LowLight_BoxMeanI32(MemMgr* memory, TaskPool* pool, ConstView<int32_t> src, View<int32_t> dst, int radius);

/// The 15th percentile of the magnitudes, rounded to a multiple of 4. PERR_NO_MEMORY.
Result LowLight_NoiseFromCovariance(MemMgr* memory, std::span<const int32_t> values, int64_t& noise);

/// Smooths `level`, which holds luma times 4096, along the edges of `guide`. They have one size, of at least 2 x 2
/// (else PERR_INVALID_ARG). The statistics are taken at half that size. `strength` is the regularisation in 1/16 of a
/// squared level; a negative one is estimated from the picture.
Result LowLight_CoarseGuidedFilter(MemMgr* memory, TaskPool* pool, ConstView<uint8_t> guide, View<int32_t> level,
                                   int window, float strength);

inline constexpr int kLumaPyramidLevels = 2;

/// Takes off `luma` what LowLight_CoarseGuidedFilter removes from it at a quarter of its size, rounded down, which is
/// the size of `guide`. `intensity` is 0..20, or negative for automatic. After a failure `luma` is unchanged.
Result LowLight_LumaPyramidDenoise(MemMgr* memory, TaskPool* pool, ConstView<uint8_t> guide, View<uint8_t> luma,
                                   int intensity);

}  // namespace zeph
