/*
 * Finds corners on a circle of 16 pixels around each pixel, and filters, ranks and rescores lists
 * of them. Detection works in four bands of rows, each with a ring of three score rows, so that a
 * pixel can be compared with its eight neighbours soon after scoring. The bands' lists are joined
 * in order, which keeps the corners sorted by row and column. Suppression needs that order for its
 * binary searches and restores it if a sort by response has changed it.
 */
#include "lowlight/fusion/registration/corners.h"

#include <tuple>

#include "base/bands.h"
#include "base/vectorised.h"

namespace zeph {
namespace {

constexpr int kFastBands = 4;
// Also the width of the margin that gets no scores, as the circle would leave the image there.
constexpr int kRadius = 3;
// kCircle lists its offsets in order round the circle, so consecutive indices are neighbours; the
// arcs below depend on this.
constexpr int kCircleLength = 16;

// clang-format off
constexpr std::array<Point, kCircleLength> kCircle{{
    {0, 3},  {1, 3},   {2, 2},   {3, 1},   {3, 0},  {3, -1}, {2, -2}, {1, -3},
    {0, -3}, {-1, -3}, {-2, -2}, {-3, -1}, {-3, 0}, {-3, 1}, {-2, 2}, {-1, 3}}};
// clang-format on

using Circle = std::array<uint8_t, kCircleLength>;

constexpr uint8_t Lower(uint8_t a, uint8_t b) { return a < b ? a : b; }
constexpr uint8_t Higher(uint8_t a, uint8_t b) { return a > b ? a : b; }

/// Combines each value with the one `distance` further round the circle.
template <auto kCombine>
Circle CombineAhead(const Circle& values, int distance) {
  Circle combined;
#pragma GCC unroll 16
  for (int k = 0; k < kCircleLength; ++k) combined[k] = kCombine(values[k], values[(k + distance) % kCircleLength]);
  return combined;
}

/// The best, over all arcs of nine pixels, of the arc's worst pixel. Arcs grow from 1 to 2, 4, 8 and 9.
template <auto kWorse, auto kBetter>
uint8_t BestArc(const Circle& circle) {
  // Steps of 1 and 2 make entry k cover pixels k to k + 3.
  const Circle fours = CombineAhead<kWorse>(CombineAhead<kWorse>(circle, 1), 2);
  // A step of 4 extends that to k + 7, and a step of 1 to k + 8. The last two arcs overlap in
  // seven pixels, which does no harm to a minimum or maximum.
  const Circle nines = CombineAhead<kWorse>(CombineAhead<kWorse>(fours, 4), 1);
  uint8_t best = nines[0];
#pragma GCC unroll 16
  for (int k = 1; k < kCircleLength; ++k) best = kBetter(best, nines[k]);
  return best;
}

/// Scoring every pixel without a branch is cheaper than testing first, above all in a noisy frame.
ZEPH_VECTORISED void ScoreRow(const uint8_t* __restrict row, ptrdiff_t pitch, int width, uint8_t threshold,
                              uint8_t* __restrict scores) {
  for (int x = kRadius; x < width - kRadius; ++x) {
    Circle circle;
#pragma GCC unroll 16
    for (int k = 0; k < kCircleLength; ++k) circle[k] = row[kCircle[k].y * pitch + kCircle[k].x + x];
    const uint8_t centre = row[x];
    // Taking the higher of arc and centre keeps the unsigned difference from wrapping when no arc
    // is brighter. With a centre of 100 and a best arc whose darkest pixel is 130, this is 30.
    const uint8_t brighter = Higher(BestArc<Lower, Higher>(circle), centre) - centre;
    const uint8_t darker = centre - Lower(BestArc<Higher, Lower>(circle), centre);
    const uint8_t contrast = Higher(brighter, darker);
    // The score is the highest threshold that the pixel would still pass: a contrast of 30 gives
    // 29, as 30 > 29 holds but 30 > 30 does not.
    scores[x] = contrast > threshold ? contrast - 1 : 0;
  }
}

ZEPH_VECTORISED void MarkPeaks(const uint8_t* above, const uint8_t* scores, const uint8_t* below, int width,
                               uint8_t* __restrict isPeak) {
  for (int x = kRadius; x < width - kRadius; ++x) {
    const auto highestOfThree = [x](const uint8_t* row) { return Higher(Higher(row[x - 1], row[x]), row[x + 1]); };
    const uint8_t beside = Higher(scores[x - 1], scores[x + 1]);
    // The comparison is strict, so two equal neighbours rule each other out, and a score of 0 is
    // no peak.
    isPeak[x] = scores[x] > Higher(beside, Higher(highestOfThree(above), highestOfThree(below)));
  }
}

Result FindCornersInRows(ConstView<uint8_t> image, uint8_t threshold, RowRange rows, KeyPoints& corners) {
  Plane<uint8_t> scratch;  // a ring of three rows of scores, and the peak marks
  // The zeros matter: ScoreRow and MarkPeaks skip the three columns at each side, yet the
  // neighbour test reads the scores there and the search for marks scans the whole row.
  RETURN_IF_FAILED(scratch.allocateZeroed({image.width, 4}));
  const auto scores = [&](int y) { return scratch.row(y % 3); };
  uint8_t* const isPeak = scratch.row(3);

  const auto score = [&](int y) {
    if (y >= kRadius && y < image.height - kRadius) {
      ScoreRow(image.row(y), image.pitch, image.width, threshold, scores(y));
    } else {
      // The slot may still hold the scores of an older row, so it has to be cleared.
      std::fill_n(scores(y), image.width, 0);
    }
  };
  // Each band also scores the row before and the row after its own, so the peaks do not depend on
  // where the bands meet.
  score(rows.begin - 1);
  score(rows.begin);
  for (int y = rows.begin; y < rows.end; ++y) {
    score(y + 1);
    MarkPeaks(scores(y - 1), scores(y), scores(y + 1), image.width, isPeak);
    // Jumps from mark to mark. This works because a true comparison is stored as exactly 1.
    for (int x = 0; const void* peak = std::memchr(isPeak + x, 1, image.width - x); ++x) {
      x = static_cast<int>(static_cast<const uint8_t*>(peak) - isPeak);
      corners.push_back({x, y, static_cast<float>(scores(y)[x])});
    }
  }
  return POK;
}

bool InRowOrder(const KeyPoint& a, const KeyPoint& b) { return std::tie(a.y, a.x) < std::tie(b.y, b.x); }

/// Marks the weaker neighbours of point `index`, until it meets a stronger one and is marked itself.
void CompeteInWindow(const KeyPoints& points, size_t index, int radius, Vector<uint8_t>& suppressed) {
  const KeyPoint& point = points[index];
  for (int y = point.y - radius; y <= point.y + radius; ++y) {
    // Finds the first point of this window row at or right of the left edge, which requires the
    // list to be in row order.
    size_t other =
        std::lower_bound(points.begin(), points.end(), KeyPoint{point.x - radius, y}, InRowOrder) - points.begin();
    for (; other < points.size() && points[other].y == y && points[other].x <= point.x + radius; ++other) {
      if (other == index) continue;
      // Responses compare as whole numbers, so 5.2 and 5.9 tie and the other point is marked. A
      // stronger point counts even if it is itself suppressed: with 30, 20 and 10 in a chain, each
      // in reach of the next only, just 30 remains.
      const bool loses = static_cast<int>(point.response) < static_cast<int>(points[other].response);
      suppressed[loses ? index : other] = true;
      if (loses) return;
    }
  }
}

}  // namespace

Result Kp_Fast(TaskPool* pool, ConstView<uint8_t> image, uint8_t threshold, KeyPoints& corners) {
  corners.clear();
  // A side of 7 is the least that holds a circle with its centre.
  if (image.empty() || std::min(image.width, image.height) <= 2 * kRadius) return POK;
  std::array<KeyPoints, kFastBands> found;
  RETURN_IF_FAILED(RunTasks(pool, kFastBands, [&](int band) {
    // Splits only the rows that can be scored and shifts them by the margin: of 100 rows, the 94
    // from 3 to 96.
    const RowRange rows = BandRows(image.height - 2 * kRadius, kFastBands, band);
    return FindCornersInRows(image, threshold, {rows.begin + kRadius, rows.end + kRadius}, found[band]);
  }));
  for (const KeyPoints& band : found) corners.insert(corners.end(), band.begin(), band.end());
  return POK;
}

void Kp_FilterBorder(KeyPoints& points, Size image, int border) {
  if (border < 1) return;
  // Needed because the limits below are inclusive: with a side of 100 and a border of 50, a point
  // at 50 would pass both tests.
  if (2 * border >= std::min(image.width, image.height)) points.clear();
  std::erase_if(points, [&](const KeyPoint& point) {
    // For a width of 100 and a border of 10, x from 10 to 90 stays, which leaves ten pixels to the
    // left of the first and nine to the right of the last.
    return point.x < border || point.x > image.width - border || point.y < border || point.y > image.height - border;
  });
}

void Kp_SortByResponse(KeyPoints& points) {
  std::stable_sort(points.begin(), points.end(),
                   [](const KeyPoint& a, const KeyPoint& b) { return a.response > b.response; });
}

// A shortened list ends up strongest first, while a short one keeps its order, so callers cannot
// count on either. `count` must not be negative.
void Kp_KeepStrongest(KeyPoints& points, int count) {
  if (std::ssize(points) <= count) return;
  Kp_SortByResponse(points);
  points.resize(count);
}

void Kp_SuppressNeighbours(KeyPoints& points, int window) {
  if (!std::is_sorted(points.begin(), points.end(), InRowOrder)) std::sort(points.begin(), points.end(), InRowOrder);
  Vector<uint8_t> suppressed(points.size());
  for (size_t index = 0; index < points.size(); ++index) {
    // Halving truncates, so windows of 4 and 5 both reach two pixels each way.
    if (!suppressed[index]) CompeteInWindow(points, index, window / 2, suppressed);
  }
  size_t kept = 0;
  for (size_t index = 0; index < points.size(); ++index) {
    // `kept` never passes `index`, so compacting in place overwrites no point that is still to be
    // read.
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
  // One over the largest gradient, 4 * 255, times the block side. Its square turns `xx` and `yy`
  // into means over the 49 pixels between 0 and 1; the response is a product of two such sums,
  // hence the fourth power.
  constexpr float kUnit = 1.0f / (4 * kBlock * 255);
  for (KeyPoint& point : points) {
    // At most 49 * 1020 * 1020 = 50,979,600, which fits an int.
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
    // A flat block gives 0. A straight vertical edge has only `xx`, so the trace term makes it
    // negative; gradients in both directions are needed for a positive value.
    point.response = (a * b - c * c - kTraceWeight * (a + b) * (a + b)) * (kUnit * kUnit * kUnit * kUnit);
  }
}

}  // namespace zeph
