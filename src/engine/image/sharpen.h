#pragma once

#include "base/task_pool.h"
#include "base/view.h"

namespace zeph {

/// Adds to each pixel its difference from the truncated mean of its (2 radius + 1)^2 window, times gain / 128. The gain
/// fades out for differences below about `sigma` levels, and a difference counts as no less than -25. `dst` has the
/// size of `src` and does not overlap it. PERR_NO_MEMORY; PERR_INVALID_ARG for a negative radius.
Result ImgPlane_SharpenDetailU8(TaskPool* pool, ConstView<uint8_t> src, View<uint8_t> dst, int gain, int radius,
                                uint8_t sigma);

}  // namespace zeph
