// The stage that removes what noise the fusion left and the brightening raised: blotches in the luma, and colour noise.
// Both functions work in place, take a clamped parameter block, and do nothing at intensity 0 or when the chosen method
// cannot address the image's layout.
#pragma once

#include "base/task_pool.h"
#include "base/view.h"
#include "lowlight/common/param.h"

namespace zeph {

/// Values of lReprocMethod_Y.
enum LowLightLumaMethod : int32_t {
  kLumaByGuidedFilter = 0,  ///< not for packed images
  kLumaByRangeFilter = 1,   ///< not for packed images
  kLumaByMultiScaleDenoise = 2,
};

/// Values of lReprocMethod_UV.
enum LowLightChromaMethod : int32_t {
  kChromaByRangeFilter = 0,   ///< not for packed images
  kChromaByGuidedFilter = 1,  ///< only for NV21 and NV12
};

/// `unbrightened` is the luma before the brightening, which guides kLumaByGuidedFilter; the other methods take `noise`
/// as the strength when the intensity is negative.
Result LowLight_ReprocessY(MemMgr* memory, TaskPool* pool, const PlaneImage& image, ConstView<uint8_t> unbrightened,
                           const LowLightParam& param, int noise);

Result LowLight_ReprocessUV(MemMgr* memory, TaskPool* pool, const PlaneImage& image, const LowLightParam& param);

}  // namespace zeph
