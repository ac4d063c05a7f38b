/*
 * Resizes a semi-planar 4:2:0 image plane by plane, each with its own filter, using the engine
 * only for its thread pool.
 */
#include "engine/drivers/yuv_resize.h"

#include "base/plane_image.h"
#include "base/resize/cubic_resize.h"
#include "bokeh/frame.h"
#include "engine/image/fixed_scale.h"

namespace zeph {

Result VLMZPH_ResizeYUV420SP(const EngineContext* engine, const PlaneImage* src, const PlaneImage* dst) {
  if (!engine || !src || !dst) return PERR_INVALID_ARG;
  if (src->u32Format != dst->u32Format || !PixelFormat_IsSemiPlanar420(src->u32Format)) return PERR_UNSUPPORTED;
  const PlaneImage from = PlaneImage_WithPitches(*src), to = PlaneImage_WithPitches(*dst);
  if (!PlaneImage_IsValid(from) || !PlaneImage_IsValid(to)) return PERR_INVALID_ARG;

  TaskPool* pool = engine->pPoolBands.get();
  // Kept, not returned at once, so that the chroma is written whatever the luma gave. If both
  // fail, the chroma's code is returned.
  const Result luma = Resize_U8Plane(nullptr, PlaneImage_Plane(from, 0), PlaneImage_Plane(to, 0), pool);
  const ConstView<Pixel2> fromChroma = PlaneImage_Plane(from, 1).as<Pixel2>();
  const View<Pixel2> toChroma = PlaneImage_Plane(to, 1).as<Pixel2>();
  // Exact doubling, such as 640 x 480 to 1280 x 960, has a routine of its own.
  if (Vozirev_IsTwice(PlaneImage_Size(to), PlaneImage_Size(from))) {
    ImgPlane_Upscale2xUV(pool, fromChroma, toChroma);
  } else {
    RETURN_IF_FAILED(Vozirev_ResizeBilinear(pool, nullptr, fromChroma, toChroma));
  }
  return luma;
}

}  // namespace zeph
