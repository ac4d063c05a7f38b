// The enhancer's handle on the guided filter: Init, Create once for each guide, Filter any number of times, Uninit.
// Images are GRAY or BGR24. Each step reports on standard output. A handle is used by one thread at a time.
#pragma once

#include "base/task_pool.h"
#include "engine/image/filters/guided_filter.h"

namespace zeph {

struct VlmGuidedFilterHandle;

struct VlmGuidedFilterParam {
  int32_t radius = 5;
  float eps = 650.25f;    ///< in squared levels
  int32_t subsample = 4;  ///< for GUIDED_FILTER_FAST
};

/// `mode` is a GuidedFilterMode, else PERR_INVALID_ARG.
Result VlmGuidedFilter_Init(VlmGuidedFilterHandle** handle, int32_t mode);

Result VlmGuidedFilter_GetDefaultParam(VlmGuidedFilterParam* param);

/// Takes a guide, in place of any earlier one, for images of `channels` (1 or 3) channels. PERR_UNSUPPORTED for the
/// format; PERR_INVALID_ARG for a radius, eps or subsample that is not positive, or a guide smaller than the subsample.
Result VlmGuidedFilter_Create(TaskPool* pool, VlmGuidedFilterHandle* handle, const PlaneImage* guide,
                              const VlmGuidedFilterParam* param, int32_t channels);

/// `src` and `dst` have one format and pitch, and the guide's size (else PERR_INVALID_ARG). BGR24 results are
/// truncated. GRAY is taken for chroma: results are rounded, but those within 0.8 of 128 become 128 and those
/// within 1.8 become 127.
Result VlmGuidedFilter_Filter(TaskPool* pool, VlmGuidedFilterHandle* handle, const PlaneImage* src, PlaneImage* dst);

/// Frees the handle and clears `*handle`. Null is ignored.
Result VlmGuidedFilter_Uninit(VlmGuidedFilterHandle** handle);

}  // namespace zeph
