/*
 * Fits a straight line to pixels of which some may be stray, and intersects two such lines. Random
 * pairs of points propose lines, the one with the most points close to it wins, and a
 * least-squares fit over just those points replaces it. Each line is a function of x or of y,
 * whichever it extends along further, so upright edges need no special case.
 */
#include "refine/finish/line_fit.h"

#include <climits>
#include <cmath>

#include "base/random.h"

namespace zeph {
namespace {

constexpr int kTrials = 100;
constexpr float kMaxSquaredDistance = 0.8f * 0.8f;

// Dividing by the larger difference keeps the slope within -1 to 1. From (10, 4) and (2, 0) the
// differences are 8 and 4, which gives y = 0.5 x - 1.
EdgeLine LineThrough(Point p, Point q) {
  const auto x = static_cast<float>(p.x), y = static_cast<float>(p.y);
  const float dx = x - static_cast<float>(q.x), dy = y - static_cast<float>(q.y);
  if (std::abs(dx) > std::abs(dy)) return {true, dy / dx, y - dy / dx * x};
  return {false, dx / dy, x - dx / dy * y};
}

/// Never true for the line "through" two equal points, whose slope is not a number.
bool IsInlier(const EdgeLine& line, Point point) {
  const float side = line.side(point);
  // The squared distance at right angles to the line, which spares a square root.
  return side * side / (line.slope * line.slope + 1) < kMaxSquaredDistance;
}

/// Regresses on the axis along which the inliers of `candidate` extend further.
EdgeLine Refit(const EdgeLine& candidate, std::span<const Point> points) {
  Rect bounds{INT_MAX, INT_MAX, INT_MIN, INT_MIN};
  float count = 0, sumX = 0, sumY = 0, sumXX = 0, sumYY = 0, sumXY = 0;
  for (const Point p : points) {
    if (!IsInlier(candidate, p)) continue;
    bounds = {std::min(bounds.left, p.x), std::min(bounds.top, p.y), std::max(bounds.right, p.x),
              std::max(bounds.bottom, p.y)};
    const int64_t x = p.x, y = p.y;
    count += 1;
    sumX += static_cast<float>(x);
    sumY += static_cast<float>(y);
    sumXX += static_cast<float>(x * x);
    sumYY += static_cast<float>(y * y);
    sumXY += static_cast<float>(x * y);
  }
  const auto regress = [&](bool alongX, float sumU, float sumUU, float sumV) {
    // Above 0 once the inliers differ along the chosen axis. For (0, 0), (1, 1) and (2, 1) it is 3
    // * 5 - 3 * 3 = 6, the slope 0.5 and the offset 1/6.
    const float spread = count * sumUU - sumU * sumU;
    return EdgeLine{alongX, (count * sumXY - sumU * sumV) / spread, (sumV * sumUU - sumU * sumXY) / spread};
  };
  return Rect_Width(bounds) > Rect_Height(bounds) ? regress(true, sumX, sumXX, sumY)
                                                  : regress(false, sumY, sumYY, sumX);
}

}  // namespace

std::optional<EdgeLine> DispRefine_FitLineRansac(std::span<const Point> points) {
  const int count = static_cast<int>(points.size());
  if (count < 2) return std::nullopt;
  RandomSource random;
  EdgeLine best;
  ptrdiff_t mostInliers = 0;
  for (int trial = 0; trial < kTrials; ++trial) {
    const int i = random.nextBelow(count), j = random.nextBelow(count - 1);
    // A j from i upward moves up by one, so the two indices always differ: with i = 2, a j of 2
    // means point 3.
    const EdgeLine line = j >= i ? LineThrough(points[i], points[j + 1]) : LineThrough(points[j], points[i]);
    const ptrdiff_t inliers = std::ranges::count_if(points, [&](Point point) { return IsInlier(line, point); });
    if (inliers > mostInliers) {
      best = line;
      mostInliers = inliers;
    }
  }
  if (mostInliers == 0) return std::nullopt;
  return Refit(best, points);
}

std::optional<EdgeCrossing> DispRefine_CrossLines(const EdgeLine& first, const EdgeLine& second) {
  const bool sameForm = first.alongX == second.alongX;
  const float divisor = sameForm ? first.slope - second.slope : 1 - first.slope * second.slope;
  if (divisor == 0) return std::nullopt;
  // The coordinate on the first line's own axis. For y = 0.5 x + 1 and x = 0.5 y + 4 the divisor
  // is 0.75, so x = 4.5 / 0.75 = 6 and y = 4.
  const float along = (sameForm ? second.offset - first.offset : second.slope * first.offset + second.offset) / divisor;
  const float across = first.slope * along + first.offset;
  return first.alongX ? EdgeCrossing{along, across} : EdgeCrossing{across, along};
}

}  // namespace zeph
