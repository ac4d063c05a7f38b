/*
 * Translates between the general image descriptor and the stage's own, and tells where a frame's
 * luma and chroma samples lie. One table serves both directions of the translation. The
 * descriptors carry plane pointers and pitches only, so the pixels stay shared and the caller's
 * memory must outlive them.
 */
#include "lowlight/tone/brighten_frame.h"

namespace zeph {
namespace {

struct KindOfFormat {
  uint32_t format;
  BrightenKind kind;
};

// A search by kind takes the first match, so the order matters for kSp422: a PIXEL_SP422_ALT image
// comes back from the round trip as PIXEL_SP422.
constexpr KindOfFormat kKinds[] = {
    {PIXEL_BGR24, BrightenKind::kBgr},    {PIXEL_YUYV_ALT, BrightenKind::kPackedAlt}, {PIXEL_YUYV, BrightenKind::kYuyv},
    {PIXEL_GRAY, BrightenKind::kOneByte}, {PIXEL_NV12, BrightenKind::kNv12},          {PIXEL_NV21, BrightenKind::kNv21},
    {PIXEL_SP422, BrightenKind::kSp422},  {PIXEL_SP422_ALT, BrightenKind::kSp422},    {PIXEL_I420, BrightenKind::kI420},
    {PIXEL_I422H, BrightenKind::kI422},   {PIXEL_YVYU, BrightenKind::kTwoByte},
};

}  // namespace

BrightenFrame BrightenFrame_FromImage(const PlaneImage& image) {
  BrightenFrame frame{image.i32Width, image.i32Height};
  const auto* entry = std::ranges::find(kKinds, image.u32Format, &KindOfFormat::format);
  // An unknown format keeps kNone, though size, pitches and planes are still filled in.
  if (entry != std::end(kKinds)) frame.kind = entry->kind;
  std::copy_n(image.i32Pitch, frame.pitches.size(), frame.pitches.begin());
  std::copy_n(image.pPlane, frame.planes.size(), frame.planes.begin());
  return frame;
}

PlaneImage BrightenFrame_AsImage(const BrightenFrame& frame) {
  PlaneImage image{};
  const auto* entry = std::ranges::find(kKinds, frame.kind, &KindOfFormat::kind);
  // Kinds without an entry, such as kBgra16, leave the format at 0.
  if (entry != std::end(kKinds)) image.u32Format = entry->format;
  image.i32Width = frame.width;
  image.i32Height = frame.height;
  std::ranges::copy(frame.pitches, image.i32Pitch);
  std::ranges::copy(frame.planes, image.pPlane);
  return image;
}

BrightenChannels BrightenFrame_Channels(const BrightenFrame& frame) {
  // A rowShift of 1 makes image rows 4 and 5 both read chroma row 2.
  const auto channel = [&](int plane, int offset, int step, int rowShift = 0) {
    return BrightenChannel{frame.planes[plane] + offset, frame.pitches[plane], step, rowShift};
  };
  switch (frame.kind) {
    case BrightenKind::kPackedAlt:
      return {channel(0, 1, 2), channel(0, 0, 4), channel(0, 2, 4)};
    case BrightenKind::kYuyv:
      // Pixel column 6 has its luma at byte 12; its chroma is sample 3, at bytes 13 and 15.
      return {channel(0, 0, 2), channel(0, 1, 4), channel(0, 3, 4)};
    case BrightenKind::kNv12:
      return {channel(0, 0, 1), channel(1, 0, 2, 1), channel(1, 1, 2, 1)};
    case BrightenKind::kNv21:
      // The same plane as in NV12 with the two chroma offsets exchanged.
      return {channel(0, 0, 1), channel(1, 1, 2, 1), channel(1, 0, 2, 1)};
    case BrightenKind::kSp422:
      return {channel(0, 0, 1), channel(1, 0, 2), channel(1, 1, 2)};
    case BrightenKind::kI420:
      return {channel(0, 0, 1), channel(1, 0, 1, 1), channel(2, 0, 1, 1)};
    case BrightenKind::kI422:
      return {channel(0, 0, 1), channel(1, 0, 1), channel(2, 0, 1)};
    case BrightenKind::kTwoByte:
      return {channel(0, 0, 2)};
    default:
      return {channel(0, 0, 1)};
  }
}

}  // namespace zeph
