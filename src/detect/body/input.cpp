/*
 * Fills a target by walking its pixels and looking each one up in the image through the inverse of
 * the placing transform. The two entry points choose a scale, and Prepare builds the transform,
 * inverts it and passes it on. The image's format then picks a reader that yields RGB, and one
 * shared loop does the sampling. The same inverse goes back to the caller, who needs it to map
 * results from the target to the image.
 */
#include "detect/body/input.h"

#include "base/numeric.h"
#include "base/plane_image.h"

namespace zeph {
namespace {

constexpr uint8_t kFill = 128;
constexpr int kFractionBits = 16;

/// Scales about the image point (x, y), which lands on the target's centre, and turns about that centre.
BodyAffine ForwardTransform(uint8_t orientation, float s, double x, double y, Size target) {
  // Take a 400 x 200 image, centred at (200, 100), and a target of side 256: s is 0.64, p is 0 and
  // q is 64, so the image covers rows 64 to 191.
  const auto p = static_cast<float>(target.width / 2.0 - s * x), q = static_cast<float>(target.height / 2.0 - s * y);
  const float cx = static_cast<float>(target.width) / 2, cy = static_cast<float>(target.height) / 2;
  switch (orientation) {
    case kBodyTurn0:
      return {s, 0, p, 0, s, q};
    case kBodyTurn90:
      // Image x runs down the target and image y runs to the left, which is a clockwise turn. The
      // offsets still put the point (x, y) on (cx, cy).
      return {0, -s, cx + cy - q, s, 0, cy - cx + p};
    case kBodyTurn180:
      return {-s, 0, 2 * cx - p, 0, -s, 2 * cy - q};
    case kBodyTurn270:
      return {0, s, cx - cy + q, -s, 0, cx + cy - p};
    default:
      return {};
  }
}

/// The 325 is deliberate, although grey comes out slightly green.
Pixel3 RgbOfYuv(int y, int u, int v) {
  // Fixed point with 10 fraction bits: 1436 / 1024 is about 1.402. The constants take out the
  // chroma offset of 128, so y = u = v = 128 gives (128, 131, 128). Results below 0 or above 255
  // are clamped.
  return {SaturateCast<uint8_t>((1024 * y + 1436 * v - 183763) >> 10),
          SaturateCast<uint8_t>((1024 * y - 731 * v - 325 * u + 138711) >> 10),
          SaturateCast<uint8_t>((1024 * y + 1815 * u - 232320) >> 10)};
}

/// `rgbAt(x, y)` is never asked for the image's last row or column.
template <typename Reader>
Result Sample(const PlaneImage& image, const PlaneImage& target, const BodyAffine& inverse, const Reader& rgbAt) {
  if (!PlaneImage_IsValid(image)) return PERR_INVALID_ARG;
  // Coordinates are 16.16 fixed point, held unsigned because the additions may wrap, which is
  // undefined for signed numbers.
  const auto fixed = [](float v) { return static_cast<uint32_t>(SaturateCast<int32_t>(v * (1 << kFractionBits))); };
  // Four of the six coefficients are enough, since a uniform scale with a right-angled turn has d
  // = -b and e = a. A matrix with shear or mirroring would be sampled wrongly.
  const uint32_t a = fixed(inverse.a), b = fixed(inverse.b), x0 = fixed(inverse.c), y0 = fixed(inverse.f);
  const View<Pixel3> pixels = PlaneImage_Plane(target, 0).as<Pixel3>();
  const bool reversed = target.u32Format == PIXEL_BGR24;
  const Size size = PlaneImage_Size(image);
  for (int row = 0; row < pixels.height; ++row) {
    Pixel3* out = pixels.row(row);
    uint32_t fixedX = x0 + row * b, fixedY = y0 + row * a;
    for (int column = 0; column < pixels.width; ++column, fixedX += a, fixedY -= b) {
      // The signed shift rounds down, so -0.5 becomes -1 and falls outside instead of landing on
      // pixel 0.
      const int x = static_cast<int32_t>(fixedX) >> kFractionBits, y = static_cast<int32_t>(fixedY) >> kFractionBits;
      const bool inside = x >= 0 && x < size.width - 1 && y >= 0 && y < size.height - 1;
      const Pixel3 rgb = inside ? rgbAt(x, y) : Pixel3{kFill, kFill, kFill};
      // Readers give RGB whatever the image's format, so the target's order is dealt with here
      // alone.
      out[column] = reversed ? Pixel3{rgb[2], rgb[1], rgb[0]} : rgb;
    }
  }
  return POK;
}

Result SampleByFormat(const PlaneImage& image, const PlaneImage& target, const BodyAffine& inverse) {
  const auto at = [&](int plane, int x, int y) {
    return image.pPlane[plane][y * ptrdiff_t{image.i32Pitch[plane]} + x];
  };
  const auto sample = [&](const auto& rgbAt) { return Sample(image, target, inverse, rgbAt); };
  const auto packed = [&](int bytes, int red, int blue) {
    return sample([&](int x, int y) {
      return Pixel3{at(0, x * bytes + red, y), at(0, x * bytes + 1, y), at(0, x * bytes + blue, y)};
    });
  };
  const auto planar = [&](int u, int v) {
    return sample([&](int x, int y) { return RgbOfYuv(at(0, x, y), at(u, x / 2, y / 2), at(v, x / 2, y / 2)); });
  };
  const auto semiPlanar = [&](int u, int v) {
    // Clearing the lowest bit finds the chroma pair that two columns share: columns 4 and 5 both
    // read bytes 4 and 5 of the row.
    return sample(
        [&](int x, int y) { return RgbOfYuv(at(0, x, y), at(1, (x & ~1) + u, y / 2), at(1, (x & ~1) + v, y / 2)); });
  };
  switch (image.u32Format) {
    case PIXEL_RGB24:
      return packed(3, 0, 2);
    case PIXEL_RGBA32:
      return packed(4, 0, 2);
    case PIXEL_BGR24:
      return packed(3, 2, 0);
    case PIXEL_BGRA32:
      return packed(4, 2, 0);
    case PIXEL_I420:
      return planar(1, 2);
    case PIXEL_YV12:
      return planar(2, 1);
    case PIXEL_NV12:
      return semiPlanar(0, 1);
    case PIXEL_NV21:
      return semiPlanar(1, 0);
    case PIXEL_YUYV:
      // The detectors' own inputs are RGB24, so BodyDet_Detect gives PERR_UNSUPPORTED for this
      // format.
      if (target.u32Format != PIXEL_BGR24) return PERR_UNSUPPORTED;
      // Four bytes hold two pixels: column 5 has its luma at byte 10 and shares the chroma at 9
      // and 11 with column 4.
      return sample(
          [&](int x, int y) { return RgbOfYuv(at(0, 2 * x, y), at(0, x / 2 * 4 + 1, y), at(0, x / 2 * 4 + 3, y)); });
    default:
      return PERR_UNSUPPORTED;
  }
}

Result Prepare(uint8_t orientation, const PlaneImage& image, const PlaneImage& target, const Rect& region, float scale,
               BodyAffine& inverse) {
  // Relies on the order of the enum's values: kBodyTurnUnknown lies just below the range, and both
  // quarter turns lie inside it.
  if (orientation < kBodyTurn0 || orientation > kBodyTurn180) return PERR_INVALID_ARG;
  // The edges are halved before they are added, so the sum cannot overflow an int.
  const double x = region.left / 2.0 + region.right / 2.0, y = region.top / 2.0 + region.bottom / 2.0;
  inverse = BodyDet_InvertAffine(ForwardTransform(orientation, scale, x, y, PlaneImage_Size(target)));
  if (target.u32Format != PIXEL_RGB24 && target.u32Format != PIXEL_BGR24) return PERR_UNSUPPORTED;
  return SampleByFormat(image, target, inverse);
}

float Ratio(int numerator, int denominator) { return static_cast<float>(numerator) / static_cast<float>(denominator); }

}  // namespace

BodyAffine BodyDet_InvertAffine(const BodyAffine& matrix) {
  const auto [a, b, c, d, e, f] = matrix;
  const float det = a * e - b * d;
  if (det == 0) return {};
  // The offsets undo the shift after the scale: with a = e = 0.5, b = d = 0 and c = 10, the new c
  // is -5 / 0.25 = -20, hence x = 2u - 20.
  return {e / det, -b / det, (b * f - c * e) / det, -d / det, a / det, (c * d - a * f) / det};
}

Result BodyDet_PrepareFullFrame(uint8_t orientation, const PlaneImage& image, const PlaneImage& target,
                                BodyAffine& inverse) {
  // The longer side sets the scale, so the image fits a square target at any turn. The 1 keeps the
  // division defined for an image without size.
  const float scale = Ratio(target.i32Height, std::max({image.i32Width, image.i32Height, 1}));
  return Prepare(orientation, image, target, {0, 0, image.i32Width, image.i32Height}, scale, inverse);
}

Result BodyDet_PrepareRegion(uint8_t orientation, const PlaneImage& image, const PlaneImage& target, const Rect& region,
                             BodyAffine& inverse) {
  if (Rect_IsEmpty(region)) return PERR_INVALID_ARG;
  Size turned{Rect_Width(region), Rect_Height(region)};
  // A quarter turn exchanges the sides that must fit the target's width and height.
  if (orientation != kBodyTurn0 && orientation != kBodyTurn180) std::swap(turned.width, turned.height);
  // The smaller ratio makes both sides fit: a region of 150 x 300 in a target of side 192 gets
  // 0.64, not 1.28.
  const float scale = std::min(Ratio(target.i32Width, turned.width), Ratio(target.i32Height, turned.height));
  return Prepare(orientation, image, target, region, scale, inverse);
}

}  // namespace zeph
