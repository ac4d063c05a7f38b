/*
 * Brings a plane or a two-plane frame to the size of its destination. An enlargement to exactly
 * twice the size goes through the fixed 2x routines, which need no tables; other sizes take a
 * bilinear resize whose tables are built for that one call.
 */
#include "bokeh/frame.h"

#include "engine/image/fixed_scale.h"
#include "engine/image/mat_views.h"
#include "engine/image/resize.h"

namespace zeph {
namespace {

template <typename T>
Result ResizeBilinear(TaskPool* pool, MemMgr* memory, ConstView<T> src, View<T> dst) {
  ResizeTables tables;
  RETURN_IF_FAILED(ImageMat_BuildResizeTables(memory, src.size(), sizeof(T), dst.size(), tables));
  // The header stands over the caller's pixels, so the resize writes straight into them.
  ImageMat resized = ImageMat_HeaderOver(dst);
  return ImageMat_ResizeBilinearU8(pool, ImageMat_HeaderOver(src), resized, tables);
}

}  // namespace

Result Vozirev_ResizeBilinear(TaskPool* pool, MemMgr* memory, ConstView<uint8_t> src, View<uint8_t> dst) {
  return ResizeBilinear(pool, memory, src, dst);
}

Result Vozirev_ResizeBilinear(TaskPool* pool, MemMgr* memory, ConstView<Pixel2> src, View<Pixel2> dst) {
  return ResizeBilinear(pool, memory, src, dst);
}

Result Vozirev_ScalePlane(TaskPool* pool, MemMgr* memory, ConstView<uint8_t> src, View<uint8_t> dst) {
  // Both sides must double: 640x360 to 1280x720 takes the fixed routine, but to 1280x721 the
  // bilinear one.
  if (!Vozirev_IsTwice(dst.size(), src.size())) return ResizeBilinear(pool, memory, src, dst);
  ImgPlane_Upscale2xU8(pool, src, dst);
  return POK;
}

Result Vozirev_ScaleFrame(TaskPool* pool, MemMgr* memory, VozirevConstFrame src, VozirevFrame dst) {
  RETURN_IF_FAILED(Vozirev_ScalePlane(pool, memory, src.luma, dst.luma));
  if (!Vozirev_IsTwice(dst.luma.size(), src.luma.size())) return ResizeBilinear(pool, memory, src.chroma, dst.chroma);
  ImgPlane_Upscale2xUV(pool, src.chroma, dst.chroma);
  return POK;
}

}  // namespace zeph
