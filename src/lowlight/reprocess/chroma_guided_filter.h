#pragma once

#include "base/task_pool.h"
#include "zephlens.h"

namespace zeph {

/// Replaces the chroma of an NV21 or NV12 image (else PERR_UNSUPPORTED) by a copy at half its resolution, smoothed
/// along the edges of the picture over a window of `size` samples. PERR_INVALID_ARG for an image below 8 x 8. After a
/// failure the image is unchanged.
Result LowLight_ChromaGuidedFilter(MemMgr* memory, TaskPool* pool, const PlaneImage& image, int size);

}  // namespace zeph
