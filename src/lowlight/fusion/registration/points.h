#pragma once

#include "base/geometry.h"
#include "base/numeric.h"
#include "base/view.h"

namespace zeph {

/// A position in pixels.
struct RegPoint {
  float x = 0;
  float y = 0;

  bool operator==(const RegPoint&) const = default;
};

constexpr RegPoint operator+(RegPoint a, RegPoint b) { return {a.x + b.x, a.y + b.y}; }
constexpr RegPoint operator-(RegPoint a, RegPoint b) { return {a.x - b.x, a.y - b.y}; }
constexpr RegPoint operator*(RegPoint point, float factor) { return {point.x * factor, point.y * factor}; }

/// One scene point in the reference and in another frame.
struct RegPair {
  RegPoint reference;
  RegPoint frame;
};

inline constexpr uint8_t kMaskForeground = 255;

/// Whether a position in an image of `imageRows` rows is foreground. The heights give the scale of both axes.
inline bool Reg_IsOnMask(ConstView<uint8_t> mask, int imageRows, RegPoint point) {
  const float scale = static_cast<float>(mask.height) / static_cast<float>(imageRows);
  return mask.at(Clamp(SaturateCast<int>(scale * point.x), 0, mask.width - 1),
                 Clamp(SaturateCast<int>(scale * point.y), 0, mask.height - 1)) == kMaskForeground;
}

}  // namespace zeph
