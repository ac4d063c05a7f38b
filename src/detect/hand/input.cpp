/*
 * Scales an image region to the net's size in integer arithmetic, converts it to three colour
 * channels, and turns it into float planes. Luma goes first, bilinearly, into the first byte of
 * each destination pixel. A second pass reads it from there, joins it with the nearest chroma and
 * overwrites the pixel, so the two passes cannot change places.
 */
#include "detect/hand/input.h"

#include "base/numeric.h"
#include "base/plane_image.h"

namespace zeph {
namespace {

constexpr int64_t kOne = 1 << 16;

/// Walks along a source axis in 16.16 steps, one for each destination sample.
class Axis {
 public:
  // The walk starts about half a step in. From 416 to 208 samples the step is 131072, or 2.0, and
  // the start 65528, so `nearest` gives 0, then 2.
  Axis(int source, int destination)
      : source_(source),
        step_((source * kOne + destination / 2) / destination),
        position_(step_ > 16 ? (step_ - 16) >> 1 : 0) {}

  int nearest(int index) const { return std::min(static_cast<int>((position_ + index * step_) >> 16), source_ - 1); }

  struct Tap {
    int first;
    int weight;  ///< of the first sample against the next, out of 256
  };

  Tap nextTap() {
    // Keeps the pair inside the source, which needs at least two samples. Past the end, the second
    // last one is taken with the full weight of 256.
    if (position_ >= (source_ - 1) * kOne) position_ = (source_ - 2) * kOne;
    const Tap tap{static_cast<int>(position_ >> 16), static_cast<int>((kOne - position_ % kOne) >> 8)};
    position_ += step_;
    return tap;
  }

 private:
  int source_;
  int64_t step_;
  int64_t position_;
};

int Blend(int first, int second, int weight) { return first * weight + second * (256 - weight); }

/// Leaves the luma in each pixel's first byte.
void VHD_ResizePlaneBilinear(ConstView<uint8_t> src, View<Pixel3> dst) {
  Axis rows(src.height, dst.height);
  for (int y = 0; y < dst.height; ++y) {
    const Axis::Tap row = rows.nextTap();
    Axis columns(src.width, dst.width);
    for (int x = 0; x < dst.width; ++x) {
      const Axis::Tap column = columns.nextTap();
      const uint8_t *upper = &src.at(column.first, row.first), *lower = upper + src.pitch;
      const int blended =
          Blend(Blend(upper[0], upper[1], column.weight), Blend(lower[0], lower[1], column.weight), row.weight);
      // At equal sizes the walk would begin near 0.5 and mix neighbours, so the pixel is copied.
      // Otherwise the two blends leave a scale of 256 * 256, hence the shift by 16.
      dst.at(x, y)[0] = SameSize(src, dst) ? src.at(x, y) : static_cast<uint8_t>(blended >> 16);
    }
  }
}

/// V has the weight that is usually U's, and the other way round.
Pixel3 VHD_YuvToColor24(int luma, int u, int v) {
  // Factors are out of 1024, and 512 rounds: luma 100 with v 138 gives 123702 >> 10 = 120 in the
  // first channel.
  const auto channel = [&](int chroma) { return SaturateCast<uint8_t>((luma * 1024 + 512 + chroma) >> 10); };
  return {channel(2079 * (v - 128)), channel(-399 * (v - 128) - 594 * (u - 128)), channel(1167 * (u - 128))};
}

/// U and V at a position of the half-size grid.
Pixel2 ChromaAt(const PlaneImage& image, int x, int y) {
  const auto byte = [&](int plane, int column) {
    return image.pPlane[plane][ptrdiff_t{y} * image.i32Pitch[plane] + column];
  };
  if (image.u32Format == PIXEL_I420) return {byte(1, x), byte(2, x)};
  // NV21 puts V first: column 3 has V at byte 6 and U at byte 7.
  const int uOffset = image.u32Format == PIXEL_NV21 ? 1 : 0;
  return {byte(1, 2 * x + uOffset), byte(1, 2 * x + 1 - uOffset)};
}

}  // namespace

void VHD_ScaleROI(const PlaneImage& image, const HandRoi& roi, View<Pixel3> color) {
  View_Fill(color, {});
  const auto part = [](float factor, int side) { return static_cast<int>(factor * static_cast<float>(side)); };
  const View<Pixel3> scaled = color.crop({0, 0, part(roi.sx, color.width), part(roi.sy, color.height)});
  // A single row or column would make no chroma pair, and `Axis` would divide by zero.
  if (scaled.width < 2 || scaled.height < 2) return;
  VHD_ResizePlaneBilinear(PlaneImage_Plane(image, 0).crop(roi.rect), scaled);

  const Size pairs{scaled.width / 2, scaled.height / 2};
  const Axis columns(Rect_Width(roi.rect) / 2, pairs.width), rows(Rect_Height(roi.rect) / 2, pairs.height);
  for (int y = 0; y < scaled.height; ++y) {
    // An odd last row borrows the chroma of the last pair: of 117 rows, row 116 uses pair 57.
    const int row = roi.rect.top / 2 + rows.nearest(std::min(y / 2, pairs.height - 1));
    for (int x = 0; x < 2 * pairs.width; ++x) {
      const auto [u, v] = ChromaAt(image, roi.rect.left / 2 + columns.nearest(x / 2), row);
      scaled.at(x, y) = VHD_YuvToColor24(scaled.at(x, y)[0], u, v);
    }
    // An odd last column has no pair and still holds bare luma, so it is blacked out.
    if (scaled.width % 2 != 0) scaled.at(scaled.width - 1, y) = {};
  }
}

void VHD_BuildNetInput(ConstView<Pixel3> color, int angle, std::span<float> input) {
  const int side = color.width, last = side - 1;
  for (int y = 0; y < side; ++y) {
    for (int x = 0; x < side; ++x) {
      // At 90 degrees the input's top left comes from the bottom left of `color`, which must be
      // square.
      const Pixel3 pixel = angle == 90    ? color.at(y, last - x)
                           : angle == 180 ? color.at(last - x, last - y)
                           : angle == 270 ? color.at(last - y, x)
                                          : color.at(x, y);
      for (int channel = 0; channel < 3; ++channel) {
        input[(channel * side + y) * side + x] = static_cast<float>(pixel[channel] / 255.0);
      }
    }
  }
}

}  // namespace zeph
