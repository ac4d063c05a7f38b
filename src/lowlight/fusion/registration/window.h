// Where a tracking window lies on a level, and how it is sampled there.
#pragma once

#include <cmath>

#include "lowlight/fusion/registration/points.h"
#include "lowlight/fusion/registration/pyramid.h"

namespace zeph {

/// From a window's top left to its centre.
inline constexpr RegPoint kLkHalfWindow{(kLkWindow - 1) / 2, (kLkWindow - 1) / 2};

/// Brings sums of products of window samples down to a range that suits single precision.
inline constexpr float kLkSumScale = 1.0f / (1 << 20);

/// The pixel at a window's top left, and the bilinear weights of its fractional position.
class LkWindow {
 public:
  explicit LkWindow(RegPoint corner)
      : left(SaturateCast<int>(std::floor(corner.x))), top(SaturateCast<int>(std::floor(corner.y))) {
    const float a = corner.x - std::floor(corner.x), b = corner.y - std::floor(corner.y);
    const auto fixed = [](float weight) { return SaturateCast<int16_t>(std::round(weight * (1 << kWeightBits))); };
    weights_ = {fixed((1 - a) * (1 - b)), fixed(a * (1 - b)), fixed((1 - a) * b)};
    weights_[3] = static_cast<int16_t>((1 << kWeightBits) - weights_[0] - weights_[1] - weights_[2]);
  }

  /// Whether the level and its margin hold every pixel that the window reads.
  bool fits(Size level) const {
    return left >= -kLkWindow && left < level.width && top >= -kLkWindow && top < level.height;
  }

  /// The intensity at column `x` between two rows, with 5 fractional bits.
  int intensity(const uint8_t* upper, const uint8_t* lower, int x) const {
    return blend<kWeightBits - 5>(upper[x], upper[x + 1], lower[x], lower[x + 1]);
  }

  int value(int upperLeft, int upperRight, int lowerLeft, int lowerRight) const {
    return blend<kWeightBits>(upperLeft, upperRight, lowerLeft, lowerRight);
  }

  const int left;
  const int top;

 private:
  static constexpr int kWeightBits = 14;

  template <int Shift>
  int blend(int a, int b, int c, int d) const {
    return (a * weights_[0] + b * weights_[1] + c * weights_[2] + d * weights_[3] + (1 << (Shift - 1))) >> Shift;
  }

  std::array<int16_t, 4> weights_;
};

/// From the base level to the given one. Both count from their inner views.
constexpr RegPoint Lk_PositionOnLevel(RegPoint base, LkLevel level) {
  constexpr float kMarginShift = (kLkQuarterScale - 1) * kLkWindow;
  if (level == kLkFull) return base * kLkQuarterScale + RegPoint{kMarginShift, kMarginShift};
  return level == kLkHalf ? base * 0.5f : base;
}

}  // namespace zeph
