// Straight lines through pixels.
#pragma once

#include <optional>
#include <span>

#include "base/geometry.h"

namespace zeph {

/// y = slope x + offset when it runs along x, and x = slope y + offset otherwise.
struct EdgeLine {
  bool alongX = false;
  float slope = 0;
  float offset = 0;

  /// 0 on the line, and of opposite signs on its two sides.
  float side(Point point) const {
    const auto x = static_cast<float>(point.x), y = static_cast<float>(point.y);
    return alongX ? slope * x + offset - y : slope * y + offset - x;
  }
};

struct EdgeCrossing {
  float x;
  float y;
};

/// The least-squares line through the most points that lie within 0.8 pixels of a line through two of them. The same
/// points always give the same line. None without two distinct points.
std::optional<EdgeLine> DispRefine_FitLineRansac(std::span<const Point> points);

/// None for parallel lines.
std::optional<EdgeCrossing> DispRefine_CrossLines(const EdgeLine& first, const EdgeLine& second);

}  // namespace zeph
