// Cropping away the border that the registered frames did not all cover.
#pragma once

#include "base/task_pool.h"
#include "base/view.h"

namespace zeph {

/// About the largest rectangle of the image's shape that fits `valid`. Its sides are multiples of 4 and its origin is
/// even. It lies inside the image, but may reach a little past `valid`. Empty when `valid` is too small for any.
Rect LowLight_ChooseCrop(Size image, const Rect& valid);

/// Enlarges that rectangle to the whole image. `scratch` has the size of the luma. Does nothing when all of the image
/// is valid or none of it, or for a format other than NV21 and NV12. PERR_NO_MEMORY.
Result LowLight_CropBorder(MemMgr* memory, TaskPool* pool, const PlaneImage& image, const Rect& valid,
                           View<uint8_t> scratch);

}  // namespace zeph
