/*
 * Allocates multi-plane images in one block and copies whole images or rectangles between them.
 * Allocation lays the planes out one after another using the shifts of the format's layout. Both
 * copies validate first and then hand descriptors to PlaneImage_CopyPlanes; a rectangle is reduced
 * to that case by cropping the two descriptors.
 */
#include "engine/image/owned_image.h"

#include "base/numeric.h"

namespace zeph {
namespace {

bool IsOneOf(uint32_t format, std::initializer_list<PixelFormat> formats) {
  return std::ranges::any_of(formats, [format](uint32_t candidate) { return candidate == format; });
}

bool CanCopyRect(uint32_t format) {
  // BGR24 and RGB24 are absent, so these are copied only as whole images.
  return IsOneOf(format, {PIXEL_GRAY, PIXEL_GRAY32, PIXEL_YUYV, PIXEL_YUYV_ALT, PIXEL_I420, PIXEL_I422H, PIXEL_NV12,
                          PIXEL_NV21, PIXEL_SP422, PIXEL_SP422_ALT});
}

bool AreAlike(const PlaneImage& a, const PlaneImage& b) {
  return a.u32Format == b.u32Format && PlaneImage_Size(a) == PlaneImage_Size(b);
}

/// The rectangle as an image of its own. Interleaved chroma starts at a whole pair.
PlaneImage Crop(const PlaneImage& image, const Rect& rect) {
  const FormatLayout layout = PixelFormat_GetLayout(image.u32Format);
  PlaneImage part = image;
  part.i32Width = Rect_Width(rect);
  part.i32Height = Rect_Height(rect);
  for (int plane = 0; plane < layout.planeCount; ++plane) {
    // A left edge of 5 counts as 4 in the planes after the first. The pitch and the other fields
    // stay those of the full image.
    const int left = plane == 0 ? rect.left : rect.left & ~1;
    part.pPlane[plane] +=
        ptrdiff_t{image.i32Pitch[plane]} * layout.planes[plane].rows(rect.top) + layout.planes[plane].rowBytes(left);
  }
  return part;
}

}  // namespace

Result PlaneImage_Alloc(MemMgr* memory, int width, int height, uint32_t format, OwnedImage& image) {
  // Drops the old planes before the checks. The format and size are recorded even if a check then
  // fails, so test for planes, not for a size.
  image.reset();
  image.u32Format = format;
  image.i32Width = width;
  image.i32Height = height;
  if (!IsOneOf(format, {PIXEL_NV12, PIXEL_NV21, PIXEL_I420, PIXEL_YV12, PIXEL_GRAY})) return PERR_UNSUPPORTED;
  // Leaves headroom for rounding the width up to a multiple of 4 and the height up to a whole
  // chroma row.
  if (width < 0 || height < 0 || std::max(width, height) > INT32_MAX - 4) return PERR_NO_MEMORY;

  const FormatLayout layout = PixelFormat_GetLayout(format);
  // Entry n is where plane n starts, and the entry after the last plane is the total size. For
  // I420 at 5 x 5, luma takes 8 * 5 = 40 bytes and each chroma plane 4 * 3 = 12, giving 0, 40, 52
  // and 64.
  std::array<size_t, 4> offsets{};
  for (int plane = 0; plane < layout.planeCount; ++plane) {
    image.i32Pitch[plane] = AlignUp(width, 4) >> layout.planes[plane].xShift;
    const size_t rows = DivideRoundingUp(height, 1 << layout.planes[plane].yShift);
    offsets[plane + 1] = offsets[plane] + rows * image.i32Pitch[plane];
  }
  RETURN_IF_FAILED(image.block.allocate(offsets[layout.planeCount], memory));
  for (int plane = 0; plane < layout.planeCount; ++plane) image.pPlane[plane] = image.block.data() + offsets[plane];
  return POK;
}

Result PlaneImage_Copy(const PlaneImage& dst, const PlaneImage& src) {
  if (!AreAlike(dst, src)) return PERR_INVALID_ARG;
  if (!CanCopyRect(src.u32Format) && !IsOneOf(src.u32Format, {PIXEL_BGR24, PIXEL_RGB24})) return PERR_UNSUPPORTED;
  if (!PlaneImage_IsValid(src) || !PlaneImage_IsValid(dst)) return PERR_INVALID_ARG;
  PlaneImage_CopyPlanes(src, dst);
  return POK;
}

Result PlaneImage_CopyRect(const PlaneImage& dst, const Rect& dstRect, const PlaneImage& src, const Rect& srcRect) {
  const Size size = PlaneImage_Size(src);
  // The source's size serves for both rectangles because AreAlike has already shown that the sizes
  // are equal.
  if (!AreAlike(dst, src) || !Rect_IsInside(dstRect, size) || !Rect_IsInside(srcRect, size) ||
      Rect_Width(dstRect) != Rect_Width(srcRect) || Rect_Height(dstRect) != Rect_Height(srcRect)) {
    return PERR_INVALID_ARG;
  }
  if (!CanCopyRect(src.u32Format)) return PERR_UNSUPPORTED;
  if (!PlaneImage_IsValid(src) || !PlaneImage_IsValid(dst)) return PERR_INVALID_ARG;
  PlaneImage_CopyPlanes(Crop(src, srcRect), Crop(dst, dstRect));
  return POK;
}

}  // namespace zeph
