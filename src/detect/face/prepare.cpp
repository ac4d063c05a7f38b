#include "detect/face/prepare.h"

#include "base/numeric.h"

namespace zeph {
namespace {

/// One component of an image, wherever its bytes lie.
struct Channel {
  const uint8_t* data;
  int step;
  ptrdiff_t pitch;
  Size size;
};

/// Two neighbours, and the share of the second.
struct Tap {
  int first;
  int second;
  int share;
};

template <int Bits>
Tap TapAt(int64_t position, int length) {
  position = Clamp<int64_t>(position, 0, int64_t{length - 1} << Bits);
  const auto first = static_cast<int>(position >> Bits);
  return {first, std::min(first + 1, length - 1), static_cast<int>(position & ((1 << Bits) - 1))};
}

/// Each of the two passes truncates.
template <int Bits>
int Sample(const Channel& channel, Tap x, Tap y) {
  const auto blend = [](int a, int b, int share) { return a + ((b - a) * share >> Bits); };
  const auto along = [&](int row) {
    const uint8_t* pixels = channel.data + row * channel.pitch;
    return blend(pixels[x.first * channel.step], pixels[x.second * channel.step], x.share);
  };
  return blend(along(y.first), along(y.second), y.share);
}

class Resampler {
 public:
  explicit Resampler(double scale) : step_(static_cast<int64_t>(scale * 65536 + 0.5)) {}

  Tap tap(int index, int length) const { return TapAt<16>((step_ >> 1) - 32768 + index * step_, length); }

  int operator()(const Channel& channel, int x, int y) const {
    return Sample<16>(channel, tap(x, channel.size.width), tap(y, channel.size.height));
  }

  void fill(const Channel& channel, View<uint8_t> dst) const {
    for (int y = 0; y < dst.height; ++y) {
      const Tap row = tap(y, channel.size.height);
      for (int x = 0; x < dst.width; ++x) dst.at(x, y) = Sample<16>(channel, tap(x, channel.size.width), row);
    }
  }

 private:
  int64_t step_;
};

Channel ChannelOf(ConstView<uint8_t> plane) { return {plane.data, 1, plane.pitch, plane.size()}; }

bool IsSkin(int cb, int cr) { return 1816 * cb - 1437 * cr < 48513 && (1437 * cr + 587 * cb) >> 10 >= 253; }

struct Place {
  int plane;
  int offset;
  int step;
};

constexpr struct YuvLayout {
  uint32_t format;
  int lumaStep;
  Place u;
  Place v;
  int rowShift;  ///< 1 when chroma has half the rows
} kLayouts[] = {
    {PIXEL_YUYV, 2, {0, 1, 4}, {0, 3, 4}, 0},  {PIXEL_I420, 1, {1, 0, 1}, {2, 0, 1}, 1},
    {PIXEL_I422H, 1, {1, 0, 1}, {2, 0, 1}, 0}, {PIXEL_NV12, 1, {1, 0, 2}, {1, 1, 2}, 1},
    {PIXEL_NV21, 1, {1, 1, 2}, {1, 0, 2}, 1},  {PIXEL_SP422, 1, {1, 0, 2}, {1, 1, 2}, 0},
};

const YuvLayout* LayoutOf(uint32_t format) {
  const auto* found = std::ranges::find(kLayouts, format, &YuvLayout::format);
  return found == std::end(kLayouts) ? nullptr : found;
}

Channel ChannelOf(const PlaneImage& image, Place place, Size size) {
  return {image.pPlane[place.plane] + place.offset, place.step, image.i32Pitch[place.plane], size};
}

void VFD_PrepBGR24(const PlaneImage& image, Size size, const Resampler& sample, View<uint8_t> grey,
                   View<uint8_t> skin) {
  for (int y = 0; y < grey.height; ++y) {
    for (int x = 0; x < grey.width; ++x) {
      const auto component = [&](int offset) { return sample(ChannelOf(image, {0, offset, 3}, size), x, y); };
      const int blue = component(0), red = component(2), luma = (117 * blue + 601 * component(1) + 306 * red) >> 10;
      grey.at(x, y) = luma;
      if (x % 2 != 0 || y % 2 != 0) continue;
      skin.at(x / 2, y / 2) = IsSkin(Clamp((0x20000 + 578 * (blue - luma)) >> 10, 0, 255),
                                     Clamp((0x20000 + 730 * (red - luma)) >> 10, 0, 255));
    }
  }
}

}  // namespace

bool VFD_ReadsFormat(uint32_t format) { return format == PIXEL_BGR24 || LayoutOf(format); }

void VFD_PrepareImage(const PlaneImage& image, Size size, float scale, View<uint8_t> grey, View<uint8_t> skin) {
  const Resampler sample(scale);
  const YuvLayout* layout = LayoutOf(image.u32Format);
  if (!layout) return VFD_PrepBGR24(image, size, sample, grey, skin);

  sample.fill(ChannelOf(image, {0, 0, layout->lumaStep}, size), grey);
  const Size chroma{size.width / 2, size.height >> layout->rowShift};
  const Channel u = ChannelOf(image, layout->u, chroma), v = ChannelOf(image, layout->v, chroma);
  for (int y = 0; y < skin.height; ++y) {
    const int row = 2 * y >> layout->rowShift;
    for (int x = 0; x < skin.width; ++x) skin.at(x, y) = IsSkin(sample(u, x, row), sample(v, x, row));
  }
}

void VFD_PrepareLevel(ConstView<uint8_t> grey, double scale, View<uint8_t> level) {
  Resampler(scale).fill(ChannelOf(grey), level);
}

void VFD_CropResize(ConstView<uint8_t> grey, Point centre, int scale, View<uint8_t> crop) {
  for (int y = 0; y < crop.height; ++y) {
    for (int x = 0; x < crop.width; ++x) {
      const int atX = centre.x * 1024 + (x - crop.width / 2) * scale,
                atY = centre.y * 1024 + (y - crop.height / 2) * scale;
      crop.at(x, y) = grey.contains(atX >> 10, atY >> 10)
                          ? Sample<10>(ChannelOf(grey), TapAt<10>(atX, grey.width), TapAt<10>(atY, grey.height))
                          : 0;
    }
  }
}

}  // namespace zeph
