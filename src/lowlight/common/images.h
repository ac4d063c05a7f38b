// Working images in the enhancer's pixel formats.
#pragma once

#include "engine/image/owned_image.h"

namespace zeph {

/// YUYV or YUYV_ALT.
constexpr bool LowLight_IsPackedFormat(uint32_t format) { return format == PIXEL_YUYV || format == PIXEL_YUYV_ALT; }

/// One of the formats that frames may have: the packed ones, I420, I422H, NV12, NV21, SP422 and SP422_ALT.
constexpr bool LowLight_IsFrameFormat(uint32_t format) {
  return LowLight_IsPackedFormat(format) || format == PIXEL_I420 || format == PIXEL_I422H ||
         PixelFormat_IsSemiPlanar420(format) || format == PIXEL_SP422 || format == PIXEL_SP422_ALT;
}

/// Allocates a frame format or GRAY (else PERR_UNSUPPORTED), uninitialised, with the size rounded DOWN to even numbers
/// and each pitch rounded up to a multiple of 4. A nonzero `grayPitch` is the pitch of a GRAY image. PERR_INVALID_ARG
/// for a side below 1 or a pitch that does not cover a row. After a failure `image` is empty.
[[nodiscard]] Result LowLight_AllocImage(MemMgr* memory, int width, int height, uint32_t format, OwnedImage& image,
                                         int grayPitch = 0);

/// Lays an image out over the caller's `buffer`, plane after plane, with the size and pitches of LowLight_AllocImage or
/// with the pitches of `pitchTemplate`. With a null buffer only the size and pitches are set. The same result codes.
Result LowLight_WrapImage(uint8_t* buffer, int width, int height, uint32_t format, PlaneImage& image,
                          const PlaneImage* pitchTemplate = nullptr);

inline void LowLight_FreeImage(OwnedImage& image) { image.reset(); }

/// Copies between images of one size and format (else PERR_INVALID_ARG), each at its own pitches. PERR_UNSUPPORTED for
/// anything but a frame format.
Result LowLight_CopyImage(const PlaneImage& dst, const PlaneImage& src);

/// 4:3 or 16:9, whichever is nearer to the shape of the image.
Size LowLight_ChooseAspect(Size size);

}  // namespace zeph
