// The guided filter: within each window the output is a linear function of the guide, so it follows the guide's edges.
// Guide and source are each GRAY or BGR24. One context serves one call at a time.
#pragma once

#include "base/task_pool.h"
#include "zephlens.h"

namespace zeph {

enum GuidedFilterMode : int32_t {
  GUIDED_FILTER_PLAIN = 1,
  GUIDED_FILTER_FAST = 2,  ///< fits the functions on images shrunk by `subsample`, with radius / subsample
};

struct GuidedFilterParam {
  int32_t radius = 5;   ///< up to 90 at the working resolution
  float eps = 650.25f;  ///< in squared levels: guide variance well below it is smoothed over
  int32_t mode = GUIDED_FILTER_PLAIN;
  int32_t subsample = 4;
};

struct GuidedFilterCtx;

/// Turns one row of one channel's results into bytes, which lie `channels` apart.
using GuidedFilterStore = void (*)(const float* values, uint8_t* dst, int width, int channels);

/// Rounds and clamps.
void GuidedFilter_StoreU8(const float* values, uint8_t* dst, int width, int channels);

Result GuidedFilter_GetDefaultParam(GuidedFilterParam* param);

/// The planes of the context will come from `memory`.
Result GuidedFilter_Create(GuidedFilterCtx** context, MemMgr* memory);
Result GuidedFilter_Destroy(GuidedFilterCtx** context);

/// GuidedFilter_Create with an owner; empty without memory.
Owned<GuidedFilterCtx> GuidedFilter_CreateOwned(MemMgr* memory = nullptr);

/// Copies the guide, in place of any earlier one. A guide smaller than `subsample` is used
/// in the plain mode. PERR_INVALID_ARG, PERR_UNSUPPORTED for the format, PERR_NO_MEMORY.
Result GuidedFilter_SetGuide(GuidedFilterCtx* context, TaskPool* pool, const PlaneImage* guide,
                             const GuidedFilterParam* param);

/// `src` and `dst` have the guide's size and one format, and may be the same image. Codes as above.
Result GuidedFilter_Filter(GuidedFilterCtx* context, TaskPool* pool, const PlaneImage* src, PlaneImage* dst,
                           GuidedFilterStore store = GuidedFilter_StoreU8);

/// The whole sequence for one image.
Result GuidedFilter_Run(MemMgr* memory, TaskPool* pool, const PlaneImage& guide, const PlaneImage& src, PlaneImage& dst,
                        const GuidedFilterParam& param);

}  // namespace zeph
