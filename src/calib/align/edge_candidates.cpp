/*
 * Slides a template over a larger search image and ranks the places where its contours fit. A
 * coarse grid of samples first votes on the positions; the survivors are then scored with all
 * contour points of the template, and the scored list is filtered, sorted and cut. The search side
 * must exceed the template by the margin on every side, because corners run from 0 to twice the
 * margin.
 */
#include "calib/align/edge_candidates.h"

#include <cmath>
#include <tuple>

#include "calib/align/parallel_for.h"

namespace zeph {
namespace {

constexpr float kOrientationTolerance = 0.05f;  // radians
constexpr double kPrefilteredShare = 0.85;
// A mean turn of 0.05 radians thus weighs as much as 4 pixels of distance.
constexpr float kCostPerRadian = 80;  // pixels of distance
constexpr float kCostLimit = 150;
constexpr size_t kMaxCandidates = 21;
constexpr int kMinSampleSpacing = 2;  // pixels

/// A place of the template's top left corner.
struct Position {
  Point corner;
  int agreeingSamples;
};

// The grid leaves out the borders: a side of 300 with 5 samples is cut into 6 cells and sampled at
// 50, 100, 150, 200 and 250. A side too short for the spacing yields no samples, and then no
// position survives the prefilter.
Vector<Point> EdgeMatch_SampleTemplate(Size size, int perSide) {
  Vector<Point> samples;
  const int cells = perSide + 1;
  if (std::min(size.width, size.height) / cells < kMinSampleSpacing) return samples;
  const auto at = [&](int side, int index) { return static_cast<int>(static_cast<float>(side) / cells * index); };
  for (int row = 1; row < cells; ++row) {
    for (int column = 1; column < cells; ++column) samples.push_back({at(size.width, column), at(size.height, row)});
  }
  return samples;
}

/// The positions, in raster order, at which most of a few samples agree.
Vector<Position> EdgeMatch_Prefilter(const EdgeMatchSide& templateSide, const EdgeMatchSide& searchSide,
                                     const EdgeMatchParam& param) {
  const Vector<Point> samples = EdgeMatch_SampleTemplate(templateSide.distances.size(), param.samplesPerSide);
  const int side = 2 * param.margin + 1;
  Vector<Position> positions;
  Vector<int> histogram(samples.size() + 1);
  for (int y = 0; y < side; y += param.step) {
    for (int x = 0; x < side; x += param.step) {
      const auto agrees = [&](Point sample) {
        const auto difference = [&](Plane<float> EdgeMatchSide::*map) {
          return std::abs((searchSide.*map).at(sample.x + x, sample.y + y) -
                          (templateSide.*map).at(sample.x, sample.y));
        };
        return difference(&EdgeMatchSide::distances) < param.distanceLimit &&
               difference(&EdgeMatchSide::orientations) < kOrientationTolerance;
      };
      positions.push_back({{x, y}, static_cast<int>(std::ranges::count_if(samples, agrees))});
      ++histogram[positions.back().agreeingSamples];
    }
  }

  // The share is taken of all positions, also those between the steps; so with a step of 2 it is never reached.
  const int toDrop = static_cast<int>(kPrefilteredShare * (side * side - histogram[0]));
  int needed = 0;
  // Say 3721 positions hold 721 without agreement, so the target is 2550. If 1000 positions have
  // one agreeing sample and 900 have two, the sum climbs from 721 to 1721 to 2621, and two samples
  // are needed. When the target is out of reach, only positions where all samples agree remain.
  for (int below = histogram[0]; below <= toDrop && needed < std::ssize(samples);) below += histogram[++needed];
  std::erase_if(positions, [&](const Position& position) { return position.agreeingSamples < std::max(needed, 1); });
  return positions;
}

// A normal has no sign, so angles a half turn apart are equal: 3.2 and 6.2 differ by 3.0, but the
// distance is about 0.14.
float EdgeMatch_AngleDistance(float a, float b) {
  const float difference = std::abs(a - b);
  return std::min(difference, kEdgeMatchHalfTurn - difference);
}

// Averages over the template's points, of which there must be at least one. The corner is counted
// from the search image's origin; with a margin of 30, corner (30, 30) is the shift (0, 0).
EdgeMatchCandidate EdgeMatch_OrientedChamferCost(std::span<const EdgeMatchPoint> points,
                                                 const EdgeMatchSide& searchSide, Point corner, int margin) {
  double distances = 0, turns = 0;
  for (const auto& [position, angle] : points) {
    const int x = position.x + corner.x, y = position.y + corner.y;
    distances += searchSide.distances.at(x, y);
    turns += kCostPerRadian * EdgeMatch_AngleDistance(angle, searchSide.orientations.at(x, y));
  }
  const auto count = static_cast<double>(points.size());
  return {{corner.x - margin, corner.y - margin},
          static_cast<float>((distances + turns) / count),
          static_cast<float>(distances / count)};
}

}  // namespace

Vector<EdgeMatchCandidate> EdgeMatch_FindCandidates(const EdgeMatchSide& templateSide, const EdgeMatchSide& searchSide,
                                                    const EdgeMatchParam& param) {
  const Vector<Position> positions = EdgeMatch_Prefilter(templateSide, searchSide, param);
  Vector<EdgeMatchCandidate> candidates(positions.size());
  // The list already has its full size, so each call writes its own element and nothing moves.
  EdgeMatch_ParallelFor(kEdgeMatchThreads, static_cast<int>(positions.size()), [&](int i) {
    candidates[i] = EdgeMatch_OrientedChamferCost(templateSide.points, searchSide, positions[i].corner, param.margin);
  });
  std::erase_if(candidates, [](const EdgeMatchCandidate& candidate) { return candidate.cost >= kCostLimit; });
  // Equal costs are ordered by shift, which keeps the result the same from run to run.
  std::ranges::sort(candidates, {}, [](const EdgeMatchCandidate& candidate) {
    return std::tuple(candidate.cost, candidate.shift.y, candidate.shift.x);
  });
  candidates.resize(std::min(candidates.size(), kMaxCandidates));
  return candidates;
}

}  // namespace zeph
