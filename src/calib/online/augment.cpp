/*
 * Repairs a set of inlier pairs that leaves parts of the main view empty. RectRefine_MeasureSpans
 * has to come first: it records in a RefineCoverage which columns of each row hold picture, and
 * the later calls weigh their cells by it. RectRefine_CoverageIsPoor then counts sparse cells
 * without changing anything. RectRefine_Augment chooses lost corners cell by cell, tracks them
 * with a shift estimated from the inliers, appends those that were found and filters old and new
 * pairs together.
 */
#include "calib/online/augment.h"

#include <cmath>

#include "engine/image/valid_spans.h"

namespace zeph {
namespace {

constexpr int kMaskMargin = 30;  // pixels

constexpr int kCoverageCells = 4;  // each way
constexpr int kMinInliersPerCell = 2;
constexpr double kWideViewShare = 0.64;  // of the image; a view that fills more may have more sparse cells
constexpr int kWideViewSparseLimit = 3, kNarrowViewSparseLimit = 1;

constexpr int kPointBudget = 300;
constexpr int kFullCellTarget = kPointBudget / (kRefineGridCells * kRefineGridCells);
constexpr int kMinCellTarget = 4;
constexpr double kMinCellShare = 1.0 / 20;
constexpr double kRetrackMinEigenvalue = 0.01;

constexpr float kSmallDisplacement = 10;  // pixels; a smaller mean does not tighten the limit
constexpr float kDisplacementFactor = 3;
constexpr float kFlatSlope = 0.1f, kSteepSlope = 10;

// Clears 31 elements inwards from the outermost nonzero one at each end, through the reference
// that `at` returns. Zeros inside the run count towards the margin, and a short run vanishes: with
// nonzeros from 20 to 79, the ends clear 20..50 and 49..79.
template <typename At>
void ErodeLine(int length, const At& at) {
  int first = 0, last = length - 1;
  while (first < length && at(first) == 0) ++first;
  // The backward search has no bound of its own, so an all-zero line must leave here.
  if (first == length) return;
  while (at(last) == 0) --last;
  for (int i = 0; i <= kMaskMargin; ++i) at(std::min(first + i, length - 1)) = at(std::max(last - i, 0)) = 0;
}

/// Overwrites the spans in `scratch`, which may be the plane.
Vector<PixelSpan> RectRefine_RowSpans(TaskPool* pool, ConstView<uint8_t> plane, View<uint8_t> scratch) {
  Vector<PixelSpan> spans(plane.height);
  ImgPlane_RowRangesFill(pool, plane, spans.data(), scratch);
  return spans;
}

// Span ends are exclusive. A span 10..50 adds 10 pixels to a cell with columns 40..80, and one
// beside the cell adds 0 rather than a negative width. The rows of `within` must exist in `spans`.
int64_t RectRefine_SpanArea(RowRangeList spans, const Rect& within) {
  int64_t area = 0;
  for (const PixelSpan& span : spans.subspan(within.top, Rect_Height(within))) {
    area += std::max(std::min<int>(span.end, within.right) - std::max<int>(span.first, within.left), 0);
  }
  return area;
}

// The part of the cell that holds picture, 0 to 1. An empty cell counts as full, which also avoids
// dividing by zero.
double ShareInside(const RefineCoverage& coverage, const Rect& cell) {
  if (coverage.spans.empty() || Rect_IsEmpty(cell)) return 1;
  return static_cast<double>(RectRefine_SpanArea(coverage.spans, cell)) / Rect_Width(cell) / Rect_Height(cell);
}

int CountInCell(std::span<const PointPair> pairs, const Rect& cell) {
  return static_cast<int>(std::ranges::count_if(
      pairs, [&](const PointPair& pair) { return RectRefine_CellContains(cell, pair.x1, pair.y1); }));
}

// Takes untracked candidates in list order until the cell has enough; `missing` may be zero or
// negative. Only the start point is copied, as the end is still to be found.
void RectRefine_FillCell(const Rect& cell, int missing, std::span<const FeatureTrack> candidates,
                         Vector<FeatureTrack>& added) {
  for (const FeatureTrack& track : candidates) {
    if (missing <= 0) return;
    if (track.tracked || !RectRefine_CellContains(cell, track.from.x, track.from.y)) continue;
    added.push_back({.from = track.from});
    --missing;
  }
}

/// The lost corners that bring each cell up to its share of the budget.
Vector<FeatureTrack> RectRefine_Redistribute(const RefineCoverage& coverage, std::span<const PointPair> inliers,
                                             std::span<const FeatureTrack> candidates) {
  Vector<FeatureTrack> added;
  for (int index = 0; index < kRefineGridCells * kRefineGridCells; ++index) {
    const Rect cell = RectRefine_GridCell(coverage.image, index);
    const double share = ShareInside(coverage, cell);
    if (share <= kMinCellShare) continue;
    // A half-covered cell aims for half of kFullCellTarget, but for no fewer than 4 corners.
    const int target = std::max(static_cast<int>(kFullCellTarget * share), kMinCellTarget);
    RectRefine_FillCell(cell, target - CountInCell(inliers, cell), candidates, added);
  }
  return added;
}

// Appends to `inliers` only after tracking has succeeded, so a failure leaves them as they were.
Result RectRefine_Retrack(TaskPool* pool, MemMgr* memory, const RefinePlanes& planes, std::span<FeatureTrack> added,
                          Vector<PointPair>& inliers) {
  if (added.empty()) return POK;
  Vector<FeatureTrack> known;
  for (const PointPair& pair : inliers) known.push_back({{pair.x1, pair.y1}, {pair.x2, pair.y2}, true});
  RETURN_IF_FAILED(
      RectRefine_TrackShifted(pool, memory, planes, RectRefine_EstimateShift(known), kRetrackMinEigenvalue, added));
  for (const FeatureTrack& track : added) {
    if (track.tracked) inliers.push_back({track.from.x, track.from.y, track.to.x, track.to.y});
  }
  return POK;
}

void RectRefine_FilterDisplacement(Vector<PointPair>& pairs) {
  const auto displacement = [](const PointPair& pair) { return std::hypot(pair.x1 - pair.x2, pair.y1 - pair.y2); };
  float sum = 0;
  for (const PointPair& pair : pairs) sum += displacement(pair);
  // A mean of 4 pixels gives a limit of 30, a mean of 20 one of 60. Without pairs the mean is NaN;
  // std::max then returns its first argument, so the order of the two matters.
  const float limit = kDisplacementFactor * std::max(kSmallDisplacement, sum / static_cast<float>(pairs.size()));
  std::erase_if(pairs, [&](const PointPair& pair) { return displacement(pair) > limit; });
}

// Sorts each pair into one of three classes and keeps the most frequent. A move of (20, 1) is
// horizontal, (1, 20) vertical and (5, 5) slanted; the sign plays no part. A pair that does not
// move fails both strict comparisons and counts as slanted.
void RectRefine_DirectionCheck(Vector<PointPair>& pairs) {
  enum Direction { kHorizontal, kSlanted, kVertical, kDirectionCount };
  const auto direction = [](const PointPair& pair) {
    const float across = std::abs(pair.x1 - pair.x2), down = std::abs(pair.y1 - pair.y2);
    return down < kFlatSlope * across ? kHorizontal : down > kSteepSlope * across ? kVertical : kSlanted;
  };
  std::array<int, kDirectionCount> votes{};
  for (const PointPair& pair : pairs) ++votes[direction(pair)];
  // On a tie the first class in the order of the enum wins.
  const auto dominant = std::ranges::max_element(votes) - votes.begin();
  std::erase_if(pairs, [&](const PointPair& pair) { return direction(pair) != dominant; });
}

}  // namespace

// The row pass measures from what the column pass has left, so the two passes cannot be swapped
// without changing the result.
void RectRefine_ErodeMaskBorder(View<uint8_t> mask) {
  for (int x = 0; x < mask.width; ++x) ErodeLine(mask.height, [&](int y) -> uint8_t& { return mask.at(x, y); });
  for (int y = 0; y < mask.height; ++y) ErodeLine(mask.width, [&](int x) -> uint8_t& { return mask.at(x, y); });
}

Result RectRefine_MeasureSpans(TaskPool* pool, MemMgr* memory, ConstView<uint8_t> plane, ConstView<uint8_t> mask,
                               RefineCoverage& coverage) {
  // Without a mask this is the final answer: no spans, which ShareInside reads as picture
  // everywhere, and the whole plane as area.
  coverage = {.image = plane.size(), .area = int64_t{plane.width} * plane.height};
  if (mask.empty()) return POK;
  if (!SameSize(mask, plane)) return PERR_INVALID_ARG;
  Plane<uint8_t> scratch;
  RETURN_IF_FAILED(scratch.allocate(plane.size(), memory));
  View_Copy<uint8_t>(mask, scratch);
  RectRefine_ErodeMaskBorder(scratch);
  // The spans of the eroded mask must be taken before the next line reuses `scratch` for the
  // plane.
  coverage.spans = RectRefine_RowSpans(pool, scratch, scratch);
  coverage.area = RectRefine_SpanArea(RectRefine_RowSpans(pool, plane, scratch), {0, 0, plane.width, plane.height});
  return POK;
}

bool RectRefine_CoverageIsPoor(const RefineCoverage& coverage, std::span<const PointPair> inliers) {
  // The division drops the remainder, so up to three columns and rows at the far edges belong to
  // no cell: a width of 1023 gives cells of 255 and leaves out 3 columns.
  const int width = coverage.image.width / kCoverageCells, height = coverage.image.height / kCoverageCells;
  int sparseCells = 0;
  for (int row = 0; row < kCoverageCells; ++row) {
    for (int column = 0; column < kCoverageCells; ++column) {
      const Rect cell{column * width, row * height, (column + 1) * width, (row + 1) * height};
      // Cells that are at least half outside the picture are not held against the inliers.
      sparseCells += ShareInside(coverage, cell) > 0.5 && CountInCell(inliers, cell) < kMinInliersPerCell;
    }
  }
  const bool isWide = coverage.area > kWideViewShare * coverage.image.width * coverage.image.height;
  // A wide view is poor from three sparse cells on, any other from the first.
  return sparseCells >= (isWide ? kWideViewSparseLimit : kNarrowViewSparseLimit);
}

Result RectRefine_Augment(TaskPool* pool, MemMgr* memory, const RefinePlanes& planes, const RefineCoverage& coverage,
                          std::span<const FeatureTrack> candidates, Vector<PointPair>& inliers) {
  Vector<FeatureTrack> added = RectRefine_Redistribute(coverage, inliers, candidates);
  RETURN_IF_FAILED(RectRefine_Retrack(pool, memory, planes, added, inliers));
  // Distance goes first, so that pairs which jumped too far have no vote on the direction. Both
  // filters can also remove pairs that were inliers before the call.
  RectRefine_FilterDisplacement(inliers);
  RectRefine_DirectionCheck(inliers);
  return POK;
}

}  // namespace zeph
