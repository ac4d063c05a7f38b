/*
 * Describes how each known pixel format splits into planes, and uses that to check images, fill in
 * pitches, view planes and copy them. The other functions take plane counts and row sizes from the
 * layout lookup, so a format it does not know, with a count of 0, fails the check, gets no pitches
 * and yields empty views. Pitches of 0 are to be filled in before the check, which refuses a pitch
 * shorter than its row.
 */
#include "base/plane_image.h"

#include "base/numeric.h"

namespace zeph {

FormatLayout PixelFormat_GetLayout(uint32_t format) {
  // The fields are bytes, xShift and yShift. Interleaved 4:2:0 chroma is kHalfHeight, since half
  // as many pairs of two bytes fill a full row: 640 x 480 gives 240 rows of 640 bytes.
  constexpr PlaneLayout kFull{1, 0, 0}, kHalfWidth{1, 1, 0}, kHalfHeight{1, 0, 1}, kQuarter{1, 1, 1};
  const auto packed = [](int bytes) { return FormatLayout{1, {PlaneLayout{bytes}}}; };
  switch (format) {
    case PIXEL_GRAY:
      return packed(1);
    case PIXEL_B5G6R5:
    case PIXEL_R5G6B5:
    case PIXEL_YUYV:
    case PIXEL_YVYU:
    case PIXEL_YUYV_ALT:
    case PIXEL_VYUY:
    case PIXEL_GRAY16:
    case PIXEL_RAW10RGGB16:
    case PIXEL_RAW10GRBG16:
    case PIXEL_RAW10GBRG16:
    case PIXEL_RAW10BGGR16:
    case PIXEL_RAW10GRAY16:
      return packed(2);
    case PIXEL_BGR24:
    case PIXEL_RGB24:
    case PIXEL_YUV24:
      return packed(3);
    case PIXEL_BGRA32:
    case PIXEL_ARGB32:
    case PIXEL_RGBA32:
    case PIXEL_GRAY32:
      return packed(4);
    case PIXEL_NV12:
    case PIXEL_NV21:
    case PIXEL_NV41:
      return {2, {kFull, kHalfHeight}};
    case PIXEL_SP422:
    case PIXEL_SP422_ALT:
      return {2, {kFull, kFull}};
    case PIXEL_SP420_ALT:
      return {2, {kFull, PlaneLayout{2}}};
    case PIXEL_I420:
    case PIXEL_YV12:
      return {3, {kFull, kQuarter, kQuarter}};
    case PIXEL_I422H:
      return {3, {kFull, kHalfWidth, kHalfWidth}};
    case PIXEL_I422V:
      return {3, {kFull, kHalfHeight, kHalfHeight}};
    case PIXEL_I444:
    case PIXEL_I444_ALT:
      return {3, {kFull, kFull, kFull}};
    default:
      return {};
  }
}

bool PlaneImage_IsValid(const PlaneImage& image) {
  const FormatLayout layout = PixelFormat_GetLayout(image.u32Format);
  if (layout.planeCount == 0 || image.i32Width < 1 || image.i32Height < 1) return false;
  for (int plane = 0; plane < layout.planeCount; ++plane) {
    // The row size is 64-bit, so a huge width cannot wrap round and pass; a negative pitch fails
    // too.
    if (!image.pPlane[plane] || image.i32Pitch[plane] < layout.planes[plane].rowBytes(image.i32Width)) return false;
  }
  return true;
}

PlaneImage PlaneImage_WithPitches(PlaneImage image) {
  const FormatLayout layout = PixelFormat_GetLayout(image.u32Format);
  for (int plane = 0; plane < layout.planeCount; ++plane) {
    auto& pitch = image.i32Pitch[plane];
    if (pitch == 0) pitch = static_cast<int32_t>(layout.planes[plane].rowBytes(image.i32Width));
  }
  return image;
}

View<uint8_t> PlaneImage_Plane(const PlaneImage& image, int plane) {
  const FormatLayout layout = PixelFormat_GetLayout(image.u32Format);
  // Just the upper bound is tested: `plane` must not be negative.
  if (plane >= layout.planeCount) return {};
  return {image.pPlane[plane], SaturateCast<int>(layout.planes[plane].rowBytes(image.i32Width)),
          layout.planes[plane].rows(image.i32Height), image.i32Pitch[plane]};
}

void PlaneImage_CopyPlanes(const PlaneImage& src, const PlaneImage& dst) {
  // Planes that the format lacks are empty views on both sides, so the loop needs no plane count.
  for (int plane = 0; plane < 3; ++plane) View_Copy(PlaneImage_Plane(src, plane), PlaneImage_Plane(dst, plane));
}

}  // namespace zeph
