// Smears the whole picture toward an anchor, but for a sharp zone around it or else protected faces.
#include "effects/toolkit/faces.h"
#include "effects/toolkit/smear.h"
#include "effects/types/effect_types.h"

namespace zeph {
namespace {

/// The sharp zone's extent in a pixel's direction. With a single face it stretches along the head.
float SharpReach(const Polar& pixel, float radius, int32_t orientation) {
  // Only the half axis on the pixel's own side of the anchor is stretched. With radius 100 and
  // kLsHeadUp the zone reaches 160 straight above the anchor, 120 below and 100 sideways.
  constexpr float kTowardCrown = 1.6f, kTowardChin = 1.2f;
  const auto stretched = [radius](bool towardCrown) { return (towardCrown ? kTowardCrown : kTowardChin) * radius; };
  float reachX = radius, reachY = radius;
  if (orientation == kLsHeadLeft) reachX = stretched(pixel.dx < 0);
  if (orientation == kLsHeadRight) reachX = stretched(pixel.dx > 0);
  if (orientation == kLsHeadUp) reachY = stretched(pixel.dy < 0);
  if (orientation == kLsHeadDown) reachY = stretched(pixel.dy > 0);
  const float unitX = pixel.dx / pixel.radius, unitY = pixel.dy / pixel.radius;
  // The unit direction is scaled per axis and measured, so the reach changes smoothly between the
  // axes: for 100 sideways and 160 up, at 45 degrees it is sqrt(5000 + 12800), about 133.
  return std::sqrt(unitX * unitX * (reachX * reachX) + unitY * unitY * (reachY * reachY));
}

/// From the pixel toward the anchor, at which a longer path stays.
template <typename Visit>
void WalkRay(Size image, int x, int y, const Polar& pixel, float length, float stride, const Visit& visit) {
  const float stepX = pixel.dx / pixel.radius * stride, stepY = pixel.dy / pixel.radius * stride;
  const float end = std::min(length, pixel.radius);
  // The samples lie on the ray, a stride beyond `end` at most.
  const bool staysInside = Smear_StaysInside(image, x, y, pixel, end + stride, SaturateCast<int64_t>(end / stride) + 1);
  // Lives outside the lambda because the last loop goes on from where the walk along the ray ends.
  // With length 50, radius 20 and stride 4, five samples lie on the ray and eight more repeat the
  // anchor.
  float travelled = 0;
  Smear_WalkChecked(staysInside, [&](auto checked) {
    constexpr bool kChecked = decltype(checked)::value;
    float sampleX = x, sampleY = y;
    for (; travelled < end; travelled += stride) {
      Smear_Sample<kChecked>(image, sampleX, sampleY, visit);
      sampleX -= stepX;
      sampleY -= stepY;
    }
  });
  for (; travelled < length; travelled += stride) Smear_Sample(image, pixel.centreX, pixel.centreY, visit);
}

// DoEffect picks one of two smears, which differ in the functions they hand to Smear: how long a
// pixel's path is, and what a sample on it weighs.
class LsZoomBlurEffect final : public LsEffect {
 public:
  Result SetEffectParam(const void* record) override {
    RETURN_IF_FAILED(ReadParam(record, param_));
    if (param_.nBlurSize == 0) param_.nBlurSize = 1;
    // Zero or a negative factor counts as 1, so that it cannot shrink the sharp zone to nothing.
    if (param_.radiusFactor < 0.0001f) param_.radiusFactor = 1;
    return POK;
  }

  Result SetEffectQuality(int32_t quality) override {
    quality_ = quality;
    return POK;
  }

  Result SetFaces(std::span<const LsFace> faces) override {
    faces_ = LsFace_Copy(faces);
    return POK;
  }

  Result PrepareEffect(const PlaneImage* image, const PlaneImage*, uint32_t) override { return CheckImage(image); }
  Result PrepareMask(const PlaneImage* image, const PlaneImage*, bool) override { return CheckImage(image); }

  Result DoEffect(const PlaneImage* source, const PlaneImage*, const PlaneImage* destination) override {
    RETURN_IF_FAILED(CheckImages(source, destination));
    // The copy must come first, since SmearAroundZone may return without writing a pixel. A packed
    // picture is thus delivered unsmeared along with PERR_UNSUPPORTED.
    RETURN_IF_FAILED(LsImage_Copy(*destination, *source));
    if (LsImage_IsPacked(source->u32Format)) return PERR_UNSUPPORTED;
    const LsFaceProtection protection(faces_);
    return protection.isActive() ? SmearAroundFaces(*source, *destination, protection)
                                 : SmearAroundZone(*source, *destination);
  }

 private:
  Result SmearAroundZone(const PlaneImage& source, const PlaneImage& destination) const {
    const Size size = PlaneImage_Size(source);
    const float sharpRadius = static_cast<float>(std::min(size.width, size.height) >> 2) * param_.radiusFactor;
    const float span = Smear_Diagonal(size) / 2 - sharpRadius;
    // With a zone as wide as half the diagonal the copy stands as it is; going on would divide by
    // zero or make the slope negative.
    if (!(span > 0)) return POK;
    // Path length grows evenly from 0 at the sharp radius to the bracketed sum at half the
    // diagonal. With size class 2, nBlurSize 18 and span 1750, the slope is 50 / 1750, so a pixel
    // 875 beyond the zone gets a path of 25.
    const float slope = static_cast<float>((int64_t{8} << Smear_SizeClass(size)) + param_.nBlurSize) / span;
    const int32_t orientation = faces_.empty() ? -1 : faces_[0].nFaceOrientation;
    const auto lengthAt = [=](const Polar& pixel, int, int) {
      // Zero or negative within the zone, which gather takes as no smear.
      return slope * (pixel.radius - (orientation == -1 ? sharpRadius : SharpReach(pixel, sharpRadius, orientation)));
    };
    return Smear(source, destination, lengthAt, [](int, int) { return 1; });
  }

  /// Faces neither move nor smear outward.
  Result SmearAroundFaces(const PlaneImage& source, const PlaneImage& destination,
                          const LsFaceProtection& protection) const {
    const float slope = param_.nBlurSize / (Smear_Diagonal(PlaneImage_Size(source)) / 2);
    const auto lengthAt = [&](const Polar& pixel, int x, int y) {
      return protection.factorAt(x, y) * slope * pixel.radius;
    };
    // The factor works twice: in the length it shortens the path of a protected pixel, and as a
    // weight it keeps protected samples out of their neighbours' sums.
    return Smear(source, destination, lengthAt,
                 [&](int x, int y) { return SaturateCast<uint8_t>(255 * protection.factorAt(x, y)); });
  }

  template <typename LengthAt, typename WeightAt>
  Result Smear(const PlaneImage& source, const PlaneImage& destination, LengthAt lengthAt, WeightAt weightAt) const {
    const Size size = PlaneImage_Size(source);
    const float diagonal = Smear_Diagonal(size);
    const auto gather = [&](int x, int y, auto& sum) {
      const Polar pixel(param_.ptAnchor, x, y);
      // The anchor has no direction, and both SharpReach and WalkRay divide by the radius.
      if (pixel.radius == 0) return;
      const float length = lengthAt(pixel, x, y);
      if (!(length > 1)) return;
      const float reach = SaturateCast<int>(std::min(length, diagonal) + 0.5f);
      WalkRay(size, x, y, pixel, reach, Stride(size, reach),
              [&](int sx, int sy) { sum.add(sx, sy, weightAt(sx, sy)); });
    };
    return RunRowBands(size.height,
                       [&](RowRange rows) { Smear_Rows(LsYuv(source), LsYuv(destination), rows, gather); });
  }

  float Stride(Size size, float length) const {
    constexpr float kWantedSamples = 35;
    if (quality_ == 0) return 1;
    const float finest = 2 * (Smear_SizeClass(size) + 1);
    // Aims at 35 samples, within limits set by the picture size. In size class 1 the stride stays
    // within 4 to 8: length 70 gives 4, length 210 gives 6, length 700 gives 8.
    return Clamp(length / kWantedSamples, finest, 2 * finest);
  }

  ZoomEffectParam param_{};
  Vector<LsFace> faces_;
  int32_t quality_ = 2;  // 0 samples every pixel
};

}  // namespace

Owned<LsEffect> LsEffect_CreateZoomEffect() { return LsEffect_Make<LsZoomBlurEffect>(); }

}  // namespace zeph
