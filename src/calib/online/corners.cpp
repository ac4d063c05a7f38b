/*
 * Finds corners in stages that pass their results on. The response of each pixel is computed
 * first, and its maximum sets a threshold. Interior local maxima above that become candidates,
 * which are sorted by strength and then accepted greedily, a SpacingGrid rejecting those too close
 * to an earlier one. The sort has to precede the selection, since whichever corner comes first
 * keeps its place.
 */
#include "calib/online/corners.h"

#include <array>

#include "base/numeric.h"
#include "base/vectorised.h"

namespace zeph {
namespace {

// Keeps the block sums within 32 bits: 45 * 45 pixels times the largest gradient product, 1020 *
// 1020, is 2,106,810,000, just under 2^31. The next odd side, 47, would overflow.
constexpr int kMaxBlockSize = 45;

// A NaN quality level or distance fails its comparison and is rejected too.
bool AreValid(const CornerParams& params) {
  return params.i32MaxCorners >= 1 && params.dQualityLevel > 0 && params.dMinDistance >= 0 &&
         params.i32BlockSize >= 1 && params.i32BlockSize <= kMaxBlockSize;
}

// At least 1 for distances from 1 up, so the grid can divide by it.
int CellSide(double minDistance) { return SaturateCast<int>(minDistance + 0.5); }

// Rounds up, so that the last pixel has a cell: with a side of 10, a width of 640 gives 64 columns
// and 641 gives 65.
Size GridSize(Size plane, int cellSide) {
  return {(plane.width - 1) / cellSide + 1, (plane.height - 1) / cellSide + 1};
}

// INT32_MIN when the mask has no nonzero pixel.
ZEPH_VECTORISED int32_t StrongestResponse(ConstView<int32_t> response, ConstView<uint8_t> mask) {
  int32_t strongest = INT32_MIN;
  for (int y = 0; y < response.height; ++y) {
    const int32_t* row = response.row(y);
    if (mask.empty()) {
      for (int x = 0; x < response.width; ++x) strongest = std::max(strongest, row[x]);
    } else {
      for (int x = 0; x < response.width; ++x) strongest = std::max(strongest, mask.at(x, y) ? row[x] : INT32_MIN);
    }
  }
  return strongest;
}

// A response equal to the threshold goes as well: with a strongest of 1000 and a quality of 0.5,
// 500 is cleared and 501 stays.
ZEPH_VECTORISED void ClearWeakResponses(int32_t* row, int width, int32_t threshold) {
  for (int x = 0; x < width; ++x) row[x] = row[x] > threshold ? row[x] : 0;
}

/// Sets isPeak[1 ... width - 2] to whether the middle row is nonzero there and none of its neighbours is larger.
ZEPH_VECTORISED void MarkPeaks(const int32_t* above, const int32_t* middle, const int32_t* below, int width,
                               uint8_t* __restrict isPeak) {
  // Equal neighbours do not exclude each other, so each pixel of a plateau is marked.
  const auto larger = [](int32_t a, int32_t b) { return a > b ? a : b; };
  const auto column = [&](int x) { return larger(larger(above[x], middle[x]), below[x]); };
  for (int x = 1; x < width - 1; ++x) {
    isPeak[x] = (middle[x] != 0) & (middle[x] == larger(larger(column(x - 1), column(x)), column(x + 1)));
  }
}

/// Lists the interior local maxima above the threshold in reading order, clearing the weaker responses on the way.
Result ListCandidates(MemMgr* memory, View<int32_t> response, int32_t threshold, ConstView<uint8_t> mask,
                      Vector<CornerCandidate>& candidates) {
  const int width = response.width;
  Buffer<uint8_t> isPeak;
  // MarkPeaks does not write the first and last element; they have to be zero from the start.
  RETURN_IF_FAILED(isPeak.allocateZeroed(width, memory));
  ClearWeakResponses(response.row(0), width, threshold);
  ClearWeakResponses(response.row(1), width, threshold);
  for (int y = 1; y < response.height - 1; ++y) {
    // Each row is cleared once, just before its first use as the row below, so that MarkPeaks sees
    // weak responses as zero.
    ClearWeakResponses(response.row(y + 1), width, threshold);
    MarkPeaks(response.row(y - 1), response.row(y), response.row(y + 1), width, isPeak.data());
    // Jumps from one mark to the next. The last element is never marked, so x stays below the
    // width after a hit and the search length stays positive.
    for (int x = 0; const void* peak = std::memchr(&isPeak[x], 1, width - x); ++x) {
      x = static_cast<int>(static_cast<const uint8_t*>(peak) - isPeak.data());
      // The mask is applied only here. A stronger pixel outside it still keeps its neighbour from
      // being a peak.
      if (mask.empty() || mask.at(x, y)) candidates.push_back({response.at(x, y), {x, y}});
    }
  }
  return POK;
}

/// The accepted corners by cell, so that a candidate is only compared with those near it.
class SpacingGrid {
 public:
  Result allocate(MemMgr* memory, Size plane, double minDistance) {
    minDistanceSquared_ = minDistance * minDistance;
    cellSide_ = CellSide(minDistance);
    return cells_.allocateZeroed(GridSize(plane, cellSide_), memory);
  }

  /// Adds the point unless an earlier one is too close.
  bool tryAdd(Point point) {
    const int column = point.x / cellSide_, row = point.y / cellSide_;
    // Adjacent cells are enough: points closer than the minimum distance differ by no more than
    // one cell side in x or y, as positions are whole pixels.
    const Rect around = Rect_Clip({column - 1, row - 1, column + 2, row + 2}, cells_.size());
    for (int y = around.top; y < around.bottom; ++y) {
      for (int x = around.left; x < around.right; ++x) {
        if (isCrowdedBy(cells_.at(x, y), point)) return false;
      }
    }
    Cell& cell = cells_.at(column, row);
    cell.points[cell.count++] = point;
    return true;
  }

 private:
  /// A cell is hardly wider than the minimum distance, so no more than three points fit into it.
  struct Cell {
    std::array<Point, 4> points;
    size_t count;
  };

  // Points at exactly the minimum distance are allowed: with 10, an offset of (6, 8) gives 100 <
  // 100, which is false.
  bool isCrowdedBy(const Cell& cell, Point point) const {
    return std::ranges::any_of(std::span(cell.points.data(), cell.count), [&](Point other) {
      const float dx = point.x - other.x, dy = point.y - other.y;
      return dx * dx + dy * dy < minDistanceSquared_;
    });
  }

  Plane<Cell> cells_;
  double minDistanceSquared_ = 0;
  int cellSide_ = 1;
};

Result TakeStrongest(MemMgr* memory, std::span<const CornerCandidate> sorted, Size plane, const CornerParams& params,
                     Vector<CornerPoint>& corners) {
  // Different pixels are at least 1 apart anyway, and a smaller distance could make the cell side
  // 0.
  const bool spaced = params.dMinDistance >= 1;
  SpacingGrid grid;
  if (spaced) RETURN_IF_FAILED(grid.allocate(memory, plane, params.dMinDistance));
  corners.reserve(std::min<size_t>(sorted.size(), params.i32MaxCorners));
  for (const auto& [response, position] : sorted) {
    if (spaced && !grid.tryAdd(position)) continue;
    corners.push_back({static_cast<float>(position.x), static_cast<float>(position.y), static_cast<float>(response)});
    // Checking after the addition relies on a limit of at least 1, which AreValid has ensured.
    if (std::ssize(corners) == params.i32MaxCorners) break;
  }
  return POK;
}

}  // namespace

Result RectRefine_DetectCorners(MemMgr* memory, ConstView<uint8_t> plane, const CornerParams& params,
                                Vector<CornerPoint>& corners, ConstView<uint8_t> mask) {
  if (!AreValid(params) || (!mask.empty() && !SameSize(mask, plane))) return PERR_INVALID_ARG;
  corners.clear();
  // Such a plane has no interior pixel, and the response needs 3 x 3. The result is an empty list,
  // not an error.
  if (plane.width < 3 || plane.height < 3) return POK;

  // Growing the vectors can throw, which is turned into a Result here.
  return CatchAsResult([&]() -> Result {
    Plane<int32_t> response;
    RETURN_IF_FAILED(response.allocate(plane.size(), memory));
    RETURN_IF_FAILED(RectRefine_CornerResponse(memory, plane, params, response));
    const auto threshold = SaturateCast<int32_t>(params.dQualityLevel * StrongestResponse(response, mask));
    Vector<CornerCandidate> candidates;
    RETURN_IF_FAILED(ListCandidates(memory, response, threshold, mask, candidates));
    RectRefine_SortByResponse(candidates);
    return TakeStrongest(memory, candidates, plane.size(), params, corners);
  });
}

int64_t RectRefine_GetCornerWorkSize(Size size, const CornerParams& params) {
  constexpr int64_t kSlackBytes = 1 << 20;
  // 64-bit factors matter: 50000 x 50000 pixels already exceed 32 bits.
  const int64_t width = size.width, height = size.height, pixels = width * height;
  int64_t responseStage = 24 * pixels;
  if (params.i32BlockSize != 3) responseStage += 12 * ((params.i32BlockSize | 1) + width);
  int64_t selectionStage = 4 * pixels + 4 * width + 8 * (width - 2) * (height - 2);
  if (params.dMinDistance >= 1) {
    const Size grid = GridSize(size, CellSide(params.dMinDistance));
    selectionStage += int64_t{41} * grid.width * grid.height;
  }
  // The two stages follow one another, so only the larger one counts.
  return 4 * pixels + std::max(responseStage, selectionStage) + kSlackBytes;
}

}  // namespace zeph
