/*
 * Offers conversions on the calling thread, for described images and for tightly packed buffers.
 * Both ways end in ImgCvt_Perform with no pool and one band. The packed functions first check the
 * pointers and the size, then build image descriptions whose planes follow each other in memory.
 */
#include "base/convert/convert.h"

#include "base/convert/conversion.h"
#include "base/numeric.h"

namespace zeph {
namespace {

// Each plane starts where the previous one ends, without padding: in I420 at 4x2, luma takes bytes
// 0 to 7, U starts at 8 and V at 10.
PlaneImage DescribePacked(PixelFormat format, uint8_t* pixels, Size size) {
  PlaneImage image{format, size.width, size.height};
  const FormatLayout layout = PixelFormat_GetLayout(format);
  for (int plane = 0; plane < layout.planeCount; ++plane) {
    image.pPlane[plane] = pixels;
    image.i32Pitch[plane] = SaturateCast<int32_t>(layout.planes[plane].rowBytes(size.width));
    pixels += ptrdiff_t{image.i32Pitch[plane]} * layout.planes[plane].rows(size.height);
  }
  return image;
}

int32_t ConvertPacked(const ImgCvtKernel& kernel, const uint8_t* src, uint8_t* dst, Size size) {
  if (!src || !dst) return PRIM_ERR_NULL;
  if (size.width < 1 || size.height < 1) return PRIM_ERR_IMAGE;
  // The job only refers to these temporary descriptions. They live until the call returns, which
  // is long enough because the work is finished by then.
  return ImgCvt_Perform(
      nullptr, 1,
      {kernel, DescribePacked(kernel.from, const_cast<uint8_t*>(src), size), DescribePacked(kernel.to, dst, size)});
}

}  // namespace

int32_t ImgCvt_Convert(const PlaneImage* src, const PlaneImage* dst, uint8_t alpha, ChromaExtent extent) {
  if (!src || !dst) return PRIM_ERR_NULL;
  const ImgCvtKernel* kernel = ImgCvt_FindKernel(src->u32Format, dst->u32Format);
  // A pair of formats without a kernel counts as an image error.
  return kernel ? ImgCvt_Perform(nullptr, 1, {*kernel, *src, *dst, alpha, extent}) : PRIM_ERR_IMAGE;
}

int32_t ImgCvt_PackedRGB24ToBGR24(const uint8_t* src, uint8_t* dst, Size size) {
  return ConvertPacked(*ImgCvt_FindKernel(PIXEL_RGB24, PIXEL_BGR24), src, dst, size);
}

int32_t ImgCvt_PackedYUYVToI420(const uint8_t* src, uint8_t* dst, Size size) {
  return ConvertPacked(*ImgCvt_FindKernel(PIXEL_YUYV, PIXEL_I420), src, dst, size);
}

int32_t ImgCvt_PackedI420ToNV12(const uint8_t* src, uint8_t* dst, Size size) {
  // This kernel is made on the spot from the two formats instead of being looked up.
  return ConvertPacked({PIXEL_I420, PIXEL_NV12}, src, dst, size);
}

}  // namespace zeph
