#include "api/image_helpers.h"

#include <cstdio>

#include "base/numeric.h"

namespace zeph {
namespace {

struct ImageType {
  uint32_t format;
  int32_t type;
  const char* name;
};

constexpr ImageType kImageTypes[] = {
    {PIXEL_NV21, 1, "NV21"},
    {PIXEL_NV12, 2, "NV12"},
    {PIXEL_I420, 3, "I420"},
    {PIXEL_YV12, 4, "YV12"},
    {PIXEL_YUYV, 5, "YUYV"},
    {PIXEL_I422H, 6, "i422h"},
    {PIXEL_I422V, 7, "i422v"},
    {PIXEL_I444, 8, "I444"},
    {PIXEL_NV41, 9, "NV41"},
    {PIXEL_BGRA32, 128, "BGRA32"},
    {PIXEL_ARGB32, 129, "ARGB32"},
    {PIXEL_BGR24, 130, "BGR24"},
    {PIXEL_RGB24, 131, "RGB24"},
    {PIXEL_B5G6R5, 132, "B5G6R5"},
    {PIXEL_R5G6B5, 133, "R5G6B5"},
    {PIXEL_GRAY, 134, "GRAY"},
    {PIXEL_GRAY16, 135, "GRAY16"},
    {PIXEL_RAW10RGGB10, 136, "RAW10RGGB10"},
    {PIXEL_RAW10GRBG10, 137, "RAW10GRBG10"},
    {PIXEL_RAW10GBRG10, 138, "RAW10GBRG10"},
    {PIXEL_RAW10BGGR10, 139, "RAW10BGGR10"},
    {PIXEL_RAW12RGGB12, 140, "RAW12RGGB12"},
    {PIXEL_RAW12GRBG12, 141, "RAW12GRBG12"},
    {PIXEL_RAW12GBRG12, 142, "RAW12GBRG12"},
    {PIXEL_RAW12BGGR12, 143, "RAW12BGGR12"},
    {PIXEL_RAW10RGGB16, 144, "RAW10RGGB16"},
    {PIXEL_RAW10GRBG16, 145, "RAW10GRBG16"},
    {PIXEL_RAW10GBRG16, 146, "RAW10GBRG16"},
    {PIXEL_RAW10BGGR16, 147, "RAW10BGGR16"},
    {PIXEL_RGBA32, 148, "RGBA32"},
    {PIXEL_RAW10GRAY10, 149, "RAW10GRAY10"},
    {PIXEL_RAW10GRAY16, 150, "RAW10GRAY16"},
};

const ImageType* FindType(int32_t type) {
  const ImageType* found = std::ranges::find(kImageTypes, type, &ImageType::type);
  return found == std::end(kImageTypes) ? nullptr : found;
}

FormatLayout LayoutOf(int32_t type) {
  const ImageType* known = FindType(type);
  return known ? PixelFormat_GetLayout(known->format) : FormatLayout{};
}

bool IsYuvOrRaw(int32_t type) { return type <= 9 || (type >= 144 && type != 148); }

}  // namespace

int32_t ZEPH_GetImageType(uint32_t format) {
  const ImageType* found = std::ranges::find(kImageTypes, format, &ImageType::format);
  return found == std::end(kImageTypes) ? 0 : found->type;
}

bool ZEPH_GetFormatExt(int32_t type, char* buffer, int32_t length) {
  if (!buffer || length < 12 || length > 32) return false;
  PMemSet(buffer, 0, length);
  const ImageType* known = FindType(type);
  if (known) std::snprintf(buffer, length, ".%s", known->name);
  return known != nullptr;
}

void ZEPH_CalcPitches(int32_t width, int32_t type, int32_t* pitches, int32_t align, int32_t unit) {
  const FormatLayout layout = LayoutOf(type);
  for (int plane = 0; plane < layout.planeCount; ++plane) {
    int64_t pitch = layout.planes[plane].rowBytes(width) * (IsYuvOrRaw(type) ? unit : 1);
    if (align > 0) pitch = AlignUp(pitch, align);
    pitches[plane] = align < 0 || !std::in_range<int32_t>(pitch) ? 0 : static_cast<int32_t>(pitch);
  }
}

uint32_t ZEPH_GetPlaneSize(int32_t width, int32_t height, int32_t type, const int32_t* pitches) {
  if (width < 0 || height < 0) return 0;
  const FormatLayout layout = LayoutOf(type);
  int64_t bytes = 0;
  for (int plane = 0; plane < layout.planeCount; ++plane) {
    bytes += int64_t{pitches[plane]} * layout.planes[plane].rows(height);
    if (pitches[plane] < layout.planes[plane].rowBytes(width) || bytes > INT32_MAX) return 0;
  }
  return static_cast<uint32_t>(bytes);
}

Result ZEPH_SetPlanePointers(int32_t height, int32_t type, uint8_t* block, const int32_t* pitches, uint8_t** planes) {
  if (!block) return PERR_INVALID_ARG;
  std::fill_n(planes, 4, nullptr);
  const FormatLayout layout = LayoutOf(type);
  for (int plane = 0; plane < layout.planeCount; ++plane) {
    planes[plane] = block;
    block += int64_t{pitches[plane]} * layout.planes[plane].rows(height);
  }
  return layout.planeCount > 0 ? POK : PERR_UNSUPPORTED;
}

int32_t ZEPH_AllocImage(OwnedImage& image, int32_t align) {
  image.block.reset();
  std::ranges::fill(image.pPlane, nullptr);
  const int32_t type = ZEPH_GetImageType(image.u32Format);
  std::array pitches = std::to_array(image.i32Pitch);
  if (pitches[0] < 1) ZEPH_CalcPitches(image.i32Width, type, pitches.data(), align, 1);

  const uint32_t bytes = ZEPH_GetPlaneSize(image.i32Width, image.i32Height, type, pitches.data());
  if (bytes == 0 || image.block.allocate(bytes) != POK) return 0;
  std::ranges::copy(pitches, image.i32Pitch);
  ZEPH_SetPlanePointers(image.i32Height, type, image.block.data(), image.i32Pitch, image.pPlane);
  return static_cast<int32_t>(bytes);
}

Result ZEPH_AllocImageLike(const PlaneImage& model, OwnedImage& image) {
  const int32_t type = ZEPH_GetImageType(model.u32Format);
  static_cast<PlaneImage&>(image) = model;
  if (image.i32Pitch[0] < 1) ZEPH_CalcPitches(image.i32Width, type, image.i32Pitch, 0, 1);
  if (ZEPH_AllocImage(image) > 0) return POK;
  return ZEPH_GetPlaneSize(image.i32Width, image.i32Height, type, image.i32Pitch) > 0 ? PERR_NO_MEMORY
                                                                                      : PERR_INVALID_ARG;
}

Result ZEPH_CopyImage(const PlaneImage& src, const PlaneImage& dst) {
  if (!src.pPlane[0] || !dst.pPlane[0] || src.u32Format != dst.u32Format ||
      PlaneImage_Size(src) != PlaneImage_Size(dst)) {
    return PERR_INVALID_ARG;
  }
  if (ZEPH_GetPlaneSize(src.i32Width, src.i32Height, ZEPH_GetImageType(src.u32Format), src.i32Pitch) == 0) {
    return PERR_UNSUPPORTED;
  }
  if (!PlaneImage_IsValid(src) || !PlaneImage_IsValid(dst)) return PERR_INVALID_ARG;
  PlaneImage_CopyPlanes(src, dst);
  return POK;
}

Size ZEPH_FitAspect(Size bound, Size aspect) {
  if (std::min({bound.width, bound.height, aspect.width, aspect.height}) < 1) return {};
  const int64_t byHeight = int64_t{aspect.width} * bound.height, byWidth = int64_t{aspect.height} * bound.width;
  if (byWidth >= byHeight) return {std::max(static_cast<int>(byHeight / aspect.height), 1), bound.height};
  return {bound.width, std::max(static_cast<int>(byWidth / aspect.width), 1)};
}

}  // namespace zeph
