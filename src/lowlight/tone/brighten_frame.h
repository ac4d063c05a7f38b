// The brightening stage's image descriptor, and where each kind of frame keeps its samples.
#pragma once

#include "base/plane_image.h"

namespace zeph {

enum class BrightenKind {
  kNone = 0,
  kBgr = 1,
  kBgra16 = 2,     ///< four 16-bit channels; it can only be analysed
  kPackedAlt = 4,  ///< chroma, luma, chroma, luma
  kYuyv = 5,
  kOneByte = 6,  ///< one byte a pixel; it has no worker
  kNv12 = 7,
  kNv21 = 8,
  kSp422 = 9,
  kI420 = 10,
  kI422 = 11,
  kTwoByte = 12,  ///< two bytes a pixel, luma first; it has no worker
};

struct BrightenFrame {
  int width = 0;
  int height = 0;
  BrightenKind kind = BrightenKind::kNone;
  std::array<int, 3> pitches{};
  std::array<uint8_t*, 3> planes{};

  Size size() const { return {width, height}; }
};

/// Describes the same pixels. A format that the stage does not know gives kNone.
BrightenFrame BrightenFrame_FromImage(const PlaneImage& image);

/// The same planes under a pixel format of that layout.
PlaneImage BrightenFrame_AsImage(const BrightenFrame& frame);

/// One 8-bit channel, whose samples may be interleaved with others.
struct BrightenChannel {
  uint8_t* first = nullptr;
  ptrdiff_t pitch = 0;
  int step = 1;      ///< bytes from one sample to the next
  int rowShift = 0;  ///< 1 when two image rows share a row of samples

  uint8_t* row(int imageRow) const { return first + (imageRow >> rowShift) * pitch; }
  uint8_t at(int sample, int imageRow) const { return row(imageRow)[sample * step]; }
};

/// Chroma has one sample for every two columns; its `first` is null for kinds without any.
struct BrightenChannels {
  BrightenChannel luma, u, v;
};

/// For every kind but the blue-green-red ones.
BrightenChannels BrightenFrame_Channels(const BrightenFrame& frame);

constexpr int Brighten_LumaOfBgr(int blue, int green, int red) { return (13 * blue + 83 * green + 32 * red) >> 7; }

}  // namespace zeph
