/*
 * Allocates, wraps and copies images whose planes lie one after another in a single buffer.
 * Allocating and wrapping build the result in a local image and hand it over only once every check
 * has passed.
 */
#include "lowlight/common/images.h"

#include <cstdlib>

#include "base/numeric.h"

namespace zeph {

Result LowLight_AllocImage(MemMgr* memory, int width, int height, uint32_t format, OwnedImage& image, int grayPitch) {
  // The old pixels are released before anything is checked, so each failure below leaves the image
  // empty.
  image.reset();
  if (width < 1 || height < 1) return PERR_INVALID_ARG;
  if (!LowLight_IsFrameFormat(format) && format != PIXEL_GRAY) return PERR_UNSUPPORTED;
  width &= ~1;
  height &= ~1;
  const bool pitchGiven = format == PIXEL_GRAY && grayPitch != 0;
  // The pitch is checked against the width after rounding, so 640 is enough for a width of 641.
  if (pitchGiven && grayPitch < width) return PERR_INVALID_ARG;

  OwnedImage made;
  const FormatLayout layout = PixelFormat_GetLayout(format);
  // Each entry is where a plane starts, and the one after the last plane is the total size. I420
  // at 102x100 has pitches 104, 52 and 52, which gives 0, 10400, 13000 and 15600.
  std::array<size_t, 4> offsets{};
  for (int plane = 0; plane < layout.planeCount; ++plane) {
    const int64_t pitch = pitchGiven ? grayPitch : AlignUp(layout.planes[plane].rowBytes(width), 4);
    if (pitch > INT32_MAX) return PERR_NO_MEMORY;
    made.i32Pitch[plane] = static_cast<int32_t>(pitch);
    offsets[plane + 1] = offsets[plane] + pitch * layout.planes[plane].rows(height);
  }
  RETURN_IF_FAILED(made.block.allocate(offsets[layout.planeCount], memory));
  for (int plane = 0; plane < layout.planeCount; ++plane) made.pPlane[plane] = made.block.data() + offsets[plane];
  made.u32Format = format;
  made.i32Width = width;
  made.i32Height = height;
  image = std::move(made);
  return POK;
}

Result LowLight_WrapImage(uint8_t* buffer, int width, int height, uint32_t format, PlaneImage& image,
                          const PlaneImage* pitchTemplate) {
  if (width < 1 || height < 1) return PERR_INVALID_ARG;
  if (!LowLight_IsFrameFormat(format) && format != PIXEL_GRAY) return PERR_UNSUPPORTED;
  PlaneImage wrapped{format, width & ~1, height & ~1};
  const FormatLayout layout = PixelFormat_GetLayout(format);
  for (int plane = 0; plane < layout.planeCount; ++plane) {
    // Planes 1 and 2 both take the template's second pitch; its third is not read.
    const int64_t pitch = pitchTemplate ? pitchTemplate->i32Pitch[std::min(plane, 1)]
                                        : AlignUp(layout.planes[plane].rowBytes(wrapped.i32Width), 4);
    if (pitch > INT32_MAX) return PERR_INVALID_ARG;
    wrapped.i32Pitch[plane] = static_cast<int32_t>(pitch);
    wrapped.pPlane[plane] = buffer;
    // A null buffer is not advanced, so all plane pointers stay null.
    if (buffer) buffer += pitch * layout.planes[plane].rows(wrapped.i32Height);
  }
  image = wrapped;
  return POK;
}

Result LowLight_CopyImage(const PlaneImage& dst, const PlaneImage& src) {
  if (dst.u32Format != src.u32Format || PlaneImage_Size(dst) != PlaneImage_Size(src)) return PERR_INVALID_ARG;
  if (!LowLight_IsFrameFormat(src.u32Format)) return PERR_UNSUPPORTED;
  // The helper takes the source first, the reverse of this function's order.
  PlaneImage_CopyPlanes(src, dst);
  return POK;
}

// Compares how many pixels the width is off from each shape at the given height. 1600x1000 is 266
// off 4:3 and 177 off 16:9, so it is wide, as is a tie. Sides are not swapped for portrait images:
// 1080x1920 gives 4:3.
Size LowLight_ChooseAspect(Size size) {
  const auto widthError = [&](Size aspect) {
    return std::abs(int64_t{aspect.height} * size.width - int64_t{aspect.width} * size.height) / aspect.height;
  };
  constexpr Size kStandard{4, 3}, kWide{16, 9};
  return widthError(kWide) > widthError(kStandard) ? kStandard : kWide;
}

}  // namespace zeph
