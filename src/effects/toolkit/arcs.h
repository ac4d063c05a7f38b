// Walks along the circle through a pixel, `angle` radians each way. Samples outside the image are left out.
#pragma once

#include "effects/toolkit/smear.h"

namespace zeph {

/// Into [0, 180) degrees; what is not finite gives 0.
inline float Arc_ReduceAngle(float degrees) {
  float turned = degrees - 360 * std::floor(degrees / 360);
  if (turned >= 180) turned -= 180;
  return turned >= 0 && turned < 180 ? turned : 0;
}

/// A vector that is turned step by step.
struct Rotor {
  Rotor(float startX, float startY, float step) : x(startX), y(startY), cosine(std::cos(step)), sine(std::sin(step)) {}

  void advance() { y = std::exchange(x, x * cosine - y * sine) * sine + y * cosine; }

  float x, y, cosine, sine;
};

/// The path's length in whole pixels. No circle about a centre inside the image reaches the limit.
inline int Arc_CountPixels(Size image, float length) {
  return std::min(SaturateCast<int>(length + 0.5f), SaturateCast<int>(4.0f * image.width + 4.0f * image.height));
}

/// Every `stride` pixels from one end to the other. A path of length 0 is the pixel itself.
template <typename Visit>
void Arc_Walk(Size image, int x, int y, const Polar& pixel, float angle, int stride, const Visit& visit) {
  const float length = pixel.radius * angle;
  if (!(length > 0)) return visit(x, y);
  const int reach = Arc_CountPixels(image, length);
  const float pixelAngle = angle / length, start = std::atan2(pixel.dy, pixel.dx) - reach * pixelAngle;
  const int64_t steps = int64_t{2} * reach / stride + 1;
  Smear_WalkChecked(Smear_StaysInside(image, x, y, pixel, static_cast<float>(reach), steps), [&](auto checked) {
    constexpr bool kChecked = decltype(checked)::value;
    Rotor direction(std::cos(start), std::sin(start), stride * pixelAngle);
    for (int64_t travelled = 0; travelled <= int64_t{2} * reach; travelled += stride, direction.advance()) {
      const float sampleX = pixel.radius * direction.x + pixel.centreX;
      Smear_Sample<kChecked>(image, sampleX, pixel.radius * direction.y + pixel.centreY, visit);
    }
  });
}

/// The pixel, then one half of the arc together with its mirror image through the pixel. Long paths double the stride.
template <typename Visit>
void Arc_WalkMirrored(Size image, int x, int y, const Polar& pixel, float angle, int stride, const Visit& visit) {
  constexpr int kLongPathStrides = 15;
  visit(x, y);
  const float length = pixel.radius * angle;
  if (length >= kLongPathStrides * stride) stride *= 2;
  const int steps = Arc_CountPixels(image, length) / stride;
  if (steps < 1) return;
  // A sample and its mirror image lie as far from the pixel as the arc's length at most.
  const float reach = static_cast<float>(steps) * stride;
  Smear_WalkChecked(Smear_StaysInside(image, x, y, pixel, reach, steps), [&](auto checked) {
    constexpr bool kChecked = decltype(checked)::value;
    Rotor offset(pixel.dx, pixel.dy, angle / length * stride);
    for (int step = 0; step < steps; ++step) {
      offset.advance();
      const float sampleX = pixel.centreX + offset.x, sampleY = pixel.centreY + offset.y;
      Smear_Sample<kChecked>(image, sampleX, sampleY, visit);
      Smear_Sample<kChecked>(image, 2 * x - sampleX, 2 * y - sampleY, visit);
    }
  });
}

}  // namespace zeph
