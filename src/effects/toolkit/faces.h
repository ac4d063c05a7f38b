// The ellipses that keep faces sharp.
#pragma once

#include <array>
#include <span>

#include "base/owners.h"
#include "effects/effect_params.h"

namespace zeph {

/// A copy in which every scale is usable.
Vector<LsFace> LsFace_Copy(std::span<const LsFace> faces);

struct LsFaceEllipse {
  float halfWidth;
  float halfHeight;
  Point center;
};

/// One ellipse for each face, longer along the head. The first face tells for all which way that is.
void LsFace_Ellipses(std::span<const LsFace> faces, LsFaceEllipse* ellipses);

/// How much of an effect reaches a pixel of a group picture. It takes two faces to protect any, and four at most count.
class LsFaceProtection {
 public:
  explicit LsFaceProtection(std::span<const LsFace> faces);

  bool isActive() const { return active_; }

  /// 0 inside an ellipse, rising to 1 at the square root of 2 times its size.
  float factorAt(int x, int y) const {
    float factor = 1;
    for (const Zone& zone : std::span(zones_).first(count_)) {
      const float dx = x - zone.x, dy = y - zone.y;
      factor = std::min(factor, std::max(zone.xWeight * (dx * dx) + zone.yWeight * (dy * dy) - 1, 0.0f));
    }
    return factor;
  }

 private:
  struct Zone {
    float x, y, xWeight, yWeight;
  };

  std::array<Zone, 4> zones_{};
  size_t count_ = 0;
  bool active_;
};

}  // namespace zeph
