// The fusion works on 4:2:0 images. This is the way into that form and out of it.
#pragma once

#include "base/numeric.h"
#include "base/task_pool.h"
#include "lowlight/common/images.h"

namespace zeph {

constexpr bool Fusion_IsWorkingFormat(uint32_t format) {
  return format == PIXEL_I420 || PixelFormat_IsSemiPlanar420(format);
}

/// Room for the working copy of a 4:2:2 frame. An odd height grows by one row.
[[nodiscard]] inline Result Fusion_AllocWorkingImage(MemMgr* memory, Size size, OwnedImage& image) {
  return LowLight_AllocImage(memory, size.width, AlignUp(size.height, 2), PIXEL_NV12, image);
}

/// Copies between any two frame formats of one even width. Chroma rows are averaged in pairs on the way to 4:2:0 and
/// repeated on the way back. Where `dst` is the higher, the last row repeats.
Result Fusion_ConvertFrame(TaskPool* pool, const PlaneImage& src, const PlaneImage& dst);

}  // namespace zeph
