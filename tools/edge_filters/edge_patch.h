// Random edges, corners and lines that can be sampled anywhere. Only arithmetic and square roots are used, so every
// build machine draws the same ones.
#pragma once

#include <algorithm>
#include <cmath>

#include "base/random.h"

namespace zeph {

inline double Uniform(RandomSource& random, double low, double high) {
  constexpr int kSteps = 1 << 20;
  return low + (high - low) * random.nextBelow(kSteps) / kSteps;
}

/// A straight, soft step from 0 to 1. Lengths are in source pixels.
struct SoftEdge {
  explicit SoftEdge(RandomSource& random) : offset(Uniform(random, -1.8, 1.8)), width(Uniform(random, 1.2, 3.5)) {
    double length = 0;
    do {
      normalX = Uniform(random, -1, 1);
      normalY = Uniform(random, -1, 1);
      length = std::sqrt(normalX * normalX + normalY * normalY);
    } while (length < 0.1 || length > 1);
    normalX /= length;
    normalY /= length;
  }

  double at(double x, double y, double shift = 0) const {
    const double t = std::clamp((normalX * x + normalY * y - offset + shift) / width + 0.5, 0.0, 1.0);
    return t * t * (3 - 2 * t);
  }

  double offset, width, normalX = 0, normalY = 0;
};

/// Grey levels around the origin.
class EdgePatch {
 public:
  explicit EdgePatch(RandomSource& random)
      : shape_(static_cast<Shape>(random.nextBelow(kShapes))),
        first_(random),
        second_(random),
        from_(Uniform(random, 20, 235)),
        to_(Uniform(random, 20, 235)),
        lineWidth_(Uniform(random, 1, 3)) {}

  double at(double x, double y) const { return from_ + (to_ - from_) * coverage(x, y); }

 private:
  enum Shape { kEdge, kLine, kCorner, kCrossing, kShapes };

  double coverage(double x, double y) const {
    if (shape_ == kEdge) return first_.at(x, y);
    if (shape_ == kLine) return first_.at(x, y, lineWidth_ / 2) - first_.at(x, y, -lineWidth_ / 2);
    if (shape_ == kCorner) return first_.at(x, y) * second_.at(x, y);
    return (first_.at(x, y) + second_.at(x, y)) / 2;
  }

  Shape shape_;
  SoftEdge first_, second_;
  double from_, to_, lineWidth_;
};

}  // namespace zeph
