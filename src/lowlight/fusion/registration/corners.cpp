#include "lowlight/fusion/registration/corners.h"

#include <tuple>

#include "base/bands.h"
#include "base/vectorised.h"

namespace zeph {
namespace {

constexpr int kFastBands = 4;
constexpr int kRadius = 3;
constexpr int kRing = 16;
constexpr std::array<Point, kRing> kCircle{{{0, 3},
                                            {1, 3},
                                            {2, 2},
                                            {3, 1},
                                            {3, 0},
                                            {3, -1},
                                            {2, -2},
                                            {1, -3},
                                            {0, -3},
                                            {-1, -3},
                                            {-2, -2},
                                            {-3, -1},
                                            {-3, 0},
                                            {-3, 1},
                                            {-2, 2},
                                            {-1, 3}}};

/// Pixels of a row that are scored together, so that every step is a plain loop over them.
constexpr int kChunk = 64;
using Lanes = std::array<uint8_t, kChunk>;

/// Raises `best` to the highest minimum that nine consecutive contrasts of the ring have.
inline void RaiseToBestArc(const std::array<Lanes, kRing>& contrasts, Lanes& best) {
  std::array<Lanes, kRing> triples;
  for (int k = 0; k < kRing; ++k) {
    const Lanes &a = contrasts[k], &b = contrasts[(k + 1) % kRing], &c = contrasts[(k + 2) % kRing];
    for (int i = 0; i < kChunk; ++i) triples[k][i] = std::min(std::min(a[i], b[i]), c[i]);
  }
  for (int k = 0; k < kRing; ++k) {
    const Lanes &a = triples[k], &b = triples[(k + 3) % kRing], &c = triples[(k + 6) % kRing];
    for (int i = 0; i < kChunk; ++i) best[i] = std::max(best[i], std::min(std::min(a[i], b[i]), c[i]));
  }
}

ZEPH_VECTORISED void ScoreRow(ConstView<uint8_t> image, int y, int threshold, uint8_t* scores) {
  std::array<Lanes, kRing> darker{}, brighter{};
  for (int x = kRadius; x < image.width - kRadius; x += kChunk) {
    const int count = std::min(kChunk, image.width - kRadius - x);
    const uint8_t* centre = &image.at(x, y);
    for (int k = 0; k < kRing; ++k) {
      const uint8_t* ring = &image.at(x + kCircle[k].x, y + kCircle[k].y);
      for (int i = 0; i < count; ++i) {
        const uint8_t high = std::max(centre[i], ring[i]);
        darker[k][i] = high - ring[i];
        brighter[k][i] = high - centre[i];
      }
    }
    Lanes best{};
    RaiseToBestArc(darker, best);
    RaiseToBestArc(brighter, best);
    for (int i = 0; i < count; ++i) scores[x + i] = best[i] > threshold ? best[i] - 1 : 0;
  }
}

bool IsPeak(ConstView<uint8_t> scores, int x, int y) {
  const uint8_t *above = &scores.at(x, y - 1), *centre = &scores.at(x, y), *below = &scores.at(x, y + 1);
  return *centre != 0 &&
         *centre > std::max({above[-1], above[0], above[1], centre[-1], centre[1], below[-1], below[0], below[1]});
}

bool InRowOrder(const KeyPoint& a, const KeyPoint& b) { return std::tie(a.y, a.x) < std::tie(b.y, b.x); }

/// Marks the weaker neighbours of point `index`, until it meets a stronger one and is marked itself.
void CompeteInWindow(const KeyPoints& points, size_t index, int radius, Vector<uint8_t>& suppressed) {
  const KeyPoint& point = points[index];
  for (int y = point.y - radius; y <= point.y + radius; ++y) {
    size_t other =
        std::lower_bound(points.begin(), points.end(), KeyPoint{point.x - radius, y}, InRowOrder) - points.begin();
    for (; other < points.size() && points[other].y == y && points[other].x <= point.x + radius; ++other) {
      if (other == index) continue;
      const bool loses = static_cast<int>(point.response) < static_cast<int>(points[other].response);
      suppressed[loses ? index : other] = true;
      if (loses) return;
    }
  }
}

}  // namespace

Result Kp_Fast(TaskPool* pool, ConstView<uint8_t> image, int threshold, KeyPoints& corners) {
  corners.clear();
  const int rows = image.height - 2 * kRadius;
  if (image.empty() || rows <= 0) return POK;
  Plane<uint8_t> scores;
  RETURN_IF_FAILED(scores.allocateZeroed(image.size()));
  RETURN_IF_FAILED(RunBands(pool, kFastBands, rows, [&](RowRange band) {
    for (int y = band.begin + kRadius; y < band.end + kRadius; ++y) ScoreRow(image, y, threshold, scores.row(y));
  }));
  for (int y = kRadius; y < image.height - kRadius; ++y) {
    for (int x = kRadius; x < image.width - kRadius; ++x) {
      if (IsPeak(scores, x, y)) corners.push_back({x, y, static_cast<float>(scores.at(x, y))});
    }
  }
  return POK;
}

void Kp_FilterBorder(KeyPoints& points, Size image, int border) {
  if (border < 1) return;
  if (2 * border >= std::min(image.width, image.height)) points.clear();
  std::erase_if(points, [&](const KeyPoint& point) {
    return point.x < border || point.x > image.width - border || point.y < border || point.y > image.height - border;
  });
}

void Kp_SortByResponse(KeyPoints& points) {
  std::stable_sort(points.begin(), points.end(),
                   [](const KeyPoint& a, const KeyPoint& b) { return a.response > b.response; });
}

void Kp_KeepStrongest(KeyPoints& points, int count) {
  if (std::ssize(points) <= count) return;
  Kp_SortByResponse(points);
  points.resize(count);
}

void Kp_SuppressNeighbours(KeyPoints& points, int window) {
  if (!std::is_sorted(points.begin(), points.end(), InRowOrder)) std::sort(points.begin(), points.end(), InRowOrder);
  Vector<uint8_t> suppressed(points.size());
  for (size_t index = 0; index < points.size(); ++index) {
    if (!suppressed[index]) CompeteInWindow(points, index, window / 2, suppressed);
  }
  size_t kept = 0;
  for (size_t index = 0; index < points.size(); ++index) {
    if (!suppressed[index]) points[kept++] = points[index];
  }
  points.resize(kept);
}

Point Kp_Gradient(ConstView<uint8_t> image, int x, int y) {
  const uint8_t *above = &image.at(x, y - 1), *centre = &image.at(x, y), *below = &image.at(x, y + 1);
  return {above[1] - above[-1] + 2 * (centre[1] - centre[-1]) + below[1] - below[-1],
          below[-1] - above[-1] + 2 * (below[0] - above[0]) + below[1] - above[1]};
}

void Kp_HarrisResponse(ConstView<uint8_t> image, KeyPoints& points) {
  constexpr int kBlock = 7;
  constexpr float kTraceWeight = 0.04f;
  constexpr float kUnit = 1.0f / (4 * kBlock * 255);
  for (KeyPoint& point : points) {
    int xx = 0, yy = 0, xy = 0;
    for (int y = point.y - kBlock / 2; y <= point.y + kBlock / 2; ++y) {
      for (int x = point.x - kBlock / 2; x <= point.x + kBlock / 2; ++x) {
        const Point gradient = Kp_Gradient(image, x, y);
        xx += gradient.x * gradient.x;
        yy += gradient.y * gradient.y;
        xy += gradient.x * gradient.y;
      }
    }
    const auto a = static_cast<float>(xx), b = static_cast<float>(yy), c = static_cast<float>(xy);
    point.response = (a * b - c * c - kTraceWeight * (a + b) * (a + b)) * (kUnit * kUnit * kUnit * kUnit);
  }
}

}  // namespace zeph
