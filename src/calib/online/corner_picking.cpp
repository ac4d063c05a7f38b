// Which corners are worth tracking.
#include <tuple>

#include "base/bands.h"
#include "calib/online/matching.h"

namespace zeph {
namespace {

constexpr int kQuarters = 4;
constexpr int kBorderPixels = 10;
constexpr size_t kCornersPerCell = 20;

// Index 0 is the upper left, 1 the upper right, 2 the lower left and 3 the lower right.
Rect Quarter(Size image, int index) {
  const RowRange columns = BandRows(image.width, 2, index % 2), rows = BandRows(image.height, 2, index / 2);
  return {columns.begin, rows.begin, columns.end, rows.end};
}

// The detector reports positions within the crop, so they are moved back to plane coordinates. Its
// quality threshold follows the strongest response of this quarter alone, which lets a faint
// quarter keep corners of its own.
Result RectRefine_CornerTask(MemMgr* memory, ConstView<uint8_t> plane, Rect quarter, Vector<CornerPoint>& corners) {
  RETURN_IF_FAILED(RectRefine_DetectCorners(memory, plane.crop(quarter), kRefineCornerParams, corners));
  for (CornerPoint& corner : corners) {
    corner.fX += quarter.left;
    corner.fY += quarter.top;
  }
  return POK;
}

Result FindCorners(TaskPool* pool, MemMgr* memory, ConstView<uint8_t> plane, Vector<CornerPoint>& corners) {
  if (!pool) {
    // One pass gets the four quarters' combined limit, but a single threshold for the whole plane,
    // so its corners can differ from those found with a pool.
    CornerParams wholePlane = kRefineCornerParams;
    wholePlane.i32MaxCorners *= kQuarters;
    return RectRefine_DetectCorners(memory, plane, wholePlane, corners);
  }
  // Each task fills its own list, and joining them by index keeps the order independent of which
  // task ends first.
  Vector<CornerPoint> found[kQuarters];
  RETURN_IF_FAILED(RunTasks(pool, kQuarters, [&](int index) {
    return RectRefine_CornerTask(memory, plane, Quarter(plane.size(), index), found[index]);
  }));
  for (const auto& quarter : found) corners.insert(corners.end(), quarter.begin(), quarter.end());
  return POK;
}

/// Strongest first; equals in reading order.
void RectRefine_SortCorners(std::span<CornerPoint> corners) {
  // Position breaks ties, so the result does not depend on how the library's sort treats equals.
  std::ranges::sort(corners, {}, [](const CornerPoint& c) { return std::tuple(-c.fResponse, c.fY, c.fX); });
}

}  // namespace

Rect RectRefine_GridCell(Size image, int index) {
  const RowRange columns = BandRows(image.width, kRefineGridCells, index % kRefineGridCells, 2);
  const RowRange rows = BandRows(image.height, kRefineGridCells, index / kRefineGridCells, 2);
  return {columns.begin, rows.begin, columns.end, rows.end};
}

Result RectRefine_PickCorners(TaskPool* pool, MemMgr* memory, ConstView<uint8_t> plane, Vector<FeatureTrack>& tracks) {
  Vector<CornerPoint> corners, inCell;
  RETURN_IF_FAILED(FindCorners(pool, memory, plane, corners));

  // For a width of 640 this runs from 10 to 631.
  const Rect inner{kBorderPixels, kBorderPixels, plane.width - kBorderPixels + 1, plane.height - kBorderPixels + 1};
  inCell.reserve(corners.size());
  tracks.clear();
  tracks.reserve(corners.size());
  for (int index = 0; index < kRefineGridCells * kRefineGridCells; ++index) {
    const Rect cell = Rect_Intersect(RectRefine_GridCell(plane.size(), index), inner);
    inCell.clear();
    for (const CornerPoint& corner : corners) {
      if (RectRefine_CellContains(cell, corner.fX, corner.fY)) inCell.push_back(corner);
    }
    // Only an overfull cell is sorted: of 35 corners the 20 strongest stay, while a cell with 20
    // or fewer keeps the order of detection.
    if (inCell.size() > kCornersPerCell) {
      RectRefine_SortCorners(inCell);
      inCell.resize(kCornersPerCell);
    }
    for (const CornerPoint& corner : inCell) tracks.push_back({.from = {corner.fX, corner.fY}});
  }
  return POK;
}

}  // namespace zeph
