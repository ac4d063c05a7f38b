// The bilinear resamplers of the guided filter's fast mode, with pixel centres at halves.
#pragma once

#include "base/task_pool.h"
#include "base/view.h"

namespace zeph {

/// A destination position lies `fraction` of the way from source sample `index` to sample `next`.
struct GuidedTap {
  int index;
  int next;
  float fraction;
};

GuidedTap GuidedFilter_TapAt(int position, int srcLength, int dstLength);

/// One tap for every destination position.
Result GuidedFilter_BuildTaps(Buffer<GuidedTap>& taps, int srcLength, int dstLength, MemMgr* memory);

/// Shrinks with weights in 128ths.
Result GuidedFilter_DownsampleU8(MemMgr* memory, TaskPool* pool, ConstView<uint8_t> src, View<uint8_t> dst);

/// Enlarges a row to one value per tap.
void GuidedFilter_UpsampleRow(const float* src, int srcWidth, std::span<const GuidedTap> taps, float* dst);

}  // namespace zeph
