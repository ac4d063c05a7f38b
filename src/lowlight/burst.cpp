/*
 * Checks frames and output before an enhancement run. LowLight_CheckFrameList must succeed first,
 * because LowLight_IsBurst dereferences the listed frames without testing them; it then applies
 * LowLight_FitsOutput to each one.
 */
#include "lowlight/burst.h"

#include "lowlight/common/images.h"

namespace zeph {
namespace {

bool IsSemiPlanar422(uint32_t format) { return format == PIXEL_SP422 || format == PIXEL_SP422_ALT; }

// The relation has a direction: SP422 may become NV12, but NV12 may become only NV12 or NV21. I420
// may be written only as I420.
bool MayBecome(uint32_t input, uint32_t output) {
  if (input == output) return LowLight_IsFrameFormat(input);
  if (PixelFormat_IsSemiPlanar420(input)) return PixelFormat_IsSemiPlanar420(output);
  if (IsSemiPlanar422(input) && IsSemiPlanar422(output)) return true;
  return (IsSemiPlanar422(input) || input == PIXEL_I422H) &&
         (PixelFormat_IsSemiPlanar420(output) || output == PIXEL_YUYV);
}

// An odd side would leave a chroma sample covering only part of its pixels. The height matters
// only for formats that halve chroma vertically.
bool HasWholeChroma(const PlaneImage& frame) {
  const bool halfHeight = frame.u32Format == PIXEL_I420 || PixelFormat_IsSemiPlanar420(frame.u32Format);
  return frame.i32Width % 2 == 0 && (!halfHeight || frame.i32Height % 2 == 0);
}

}  // namespace

Result LowLight_CheckFrameList(const LowLightFrameList& frames, const PlaneImage& output) {
  if (frames.count < 1 || frames.count > kLowLightMaxFrames) return PERR_INVALID_ARG;
  const auto list = frames.span();
  if (std::any_of(list.begin(), list.end(), [](const PlaneImage* frame) { return !frame || !frame->pPlane[0]; }))
    return PERR_INVALID_ARG;
  // This compares the addresses of the image structures, not of their pixels.
  return std::find(list.begin(), list.end(), &output) == list.end() ? POK : PERR_UNSUPPORTED;
}

bool LowLight_FitsOutput(const PlaneImage& frame, const PlaneImage& output) {
  return MayBecome(frame.u32Format, output.u32Format) && PlaneImage_Size(frame) == PlaneImage_Size(output) &&
         PlaneImage_IsValid(frame) && PlaneImage_IsValid(output);
}

bool LowLight_IsBurst(const LowLightFrameList& frames, const PlaneImage& output) {
  const auto list = frames.span();
  // The size test comes first, so that list[0] is not read from an empty list.
  return list.size() >= 2 && HasWholeChroma(*list[0]) &&
         std::all_of(list.begin(), list.end(), [&](const PlaneImage* frame) {
           return frame->u32Format == list[0]->u32Format && LowLight_FitsOutput(*frame, output);
         });
}

}  // namespace zeph
