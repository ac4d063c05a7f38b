/*
 * Picks the reference points to track, balancing strength against even coverage.
 * Kp_DetectReference runs Kp_Detect, which finds corners, drops those near the border and thins
 * them out. Without a mask, Kp_SelectInGrid then spreads them over the cells; with one,
 * Kp_SelectInMaskGrid shares them between foreground and background and fills gaps from a fixed
 * table of pseudo-random values. Selection leans on lists sorted strongest first, so the sorting
 * has to come before any cut.
 */
#include "lowlight/fusion/registration/keypoints.h"

#include <cmath>

#include "lowlight/fusion/registration/random_tables.h"

namespace zeph {
namespace {

constexpr uint8_t kFastThreshold = 10;
constexpr int kBackgroundWindow = 31;
constexpr int kForegroundWindow = 15;
constexpr int kCells = kMediumGrid * kMediumGrid;

RegPoint PositionOf(const KeyPoint& point) { return {static_cast<float>(point.x), static_cast<float>(point.y)}; }

void Kp_Append(KeyPoints& to, std::span<const KeyPoint> points) { to.insert(to.end(), points.begin(), points.end()); }

/// Moves all but the first `count` points to the end of `to`.
void MoveSurplus(KeyPoints& from, size_t count, KeyPoints& to) {
  // Keeps the front of the list, so the caller must have sorted it for the strongest to stay.
  if (from.size() <= count) return;
  Kp_Append(to, std::span(from).subspan(count));
  from.resize(count);
}

void Thin(KeyPoints& points, int limit, int window) {
  // The cut comes before the suppression, so fewer than limit points may be left.
  Kp_KeepStrongest(points, limit);
  Kp_SuppressNeighbours(points, window);
}

/// The `wanted` steepest of up to twice as many points drawn in `cell`. They must lie on the mask, unless it is empty.
KeyPoints Kp_SampleRandomPoints(ConstView<uint8_t> image, ConstView<uint8_t> mask, int wanted, const Rect& cell,
                                size_t& cursor) {
  constexpr int kMaxAttempts = 201;
  // A side of 1 is left out because the remainder by side - 1 would divide by zero.
  const auto within = [](int value, int side) { return side > 1 ? value % (side - 1) : value; };
  KeyPoints points;
  // Ends early when the attempts or the table run out, so fewer points than wanted may come back.
  for (int attempt = 0; attempt < kMaxAttempts && std::ssize(points) < 2 * wanted && cursor < kTopUpTable.size();
       ++attempt) {
    const int value = kTopUpTable[cursor++];
    // One table value serves both axes. In a cell at (200, 80) that is 100 wide and 80 high, 250
    // gives 250 % 99 = 52 and 250 % 79 = 13, hence the point (252, 93).
    KeyPoint point{cell.left + within(value, Rect_Width(cell)), cell.top + within(value, Rect_Height(cell))};
    if (point.x < kKeyPointBorder || point.x > image.width - kKeyPointBorder) continue;
    if (point.y < kKeyPointBorder || point.y > image.height - kKeyPointBorder) continue;
    if (!mask.empty() && !Reg_IsOnMask(mask, image.height, PositionOf(point))) continue;
    const Point gradient = Kp_Gradient(image, point.x, point.y);
    point.response = std::sqrt(static_cast<float>(gradient.x * gradient.x + gradient.y * gradient.y));
    points.push_back(point);
  }
  Kp_KeepStrongest(points, wanted);
  return points;
}

}  // namespace

Result Kp_Detect(TaskPool* pool, ConstView<uint8_t> image, ConstView<uint8_t> mask, KeyPoints& points) {
  RETURN_IF_FAILED(Kp_Fast(pool, image, kFastThreshold, points));
  Kp_FilterBorder(points, image.size(), kKeyPointBorder);
  if (mask.empty()) {
    Thin(points, 100 * kMaxKeyPoints, kBackgroundWindow);
    Kp_SelectInGrid(points, image, kMaxKeyPoints);
  } else if (points.size() > kMaxKeyPoints) {
    KeyPoints background, foreground;
    for (const KeyPoint& point : points) {
      (Reg_IsOnMask(mask, image.height, PositionOf(point)) ? foreground : background).push_back(point);
    }
    // The smaller window lets foreground points stand closer together than background ones.
    Thin(foreground, 50 * kMaxKeyPoints, kForegroundWindow);
    Thin(background, 50 * kMaxKeyPoints, kBackgroundWindow);
    points = std::move(background);
    Kp_Append(points, foreground);
  }
  return POK;
}

void Kp_SelectInGrid(KeyPoints& points, ConstView<uint8_t> image, int count) {
  // About two thirds of count is shared out evenly, at least 3 to a cell. For 300 points and 36
  // cells, 600 / 108 + 0.5 gives 6, or 216 in total.
  const int quota = std::max(static_cast<int>(2.0 * count / (3 * kCells) + 0.5), 3);
  // Cell sides are multiples of 4; the last row and column take what is left.
  const auto cellOf = [](int position, int side) {
    const int cellSide = side / kMediumGrid / 4 * 4;
    // The last cell takes the overhang: at a width of 1000 a cell is 164 wide, and position 990
    // would land in column 6 without the limit. Images too small for a cell of 4 put everything in
    // the last one, which avoids a division by zero.
    return cellSide > 0 ? std::min(position / cellSide, kMediumGrid - 1) : kMediumGrid - 1;
  };
  // Sorting once before the split leaves each cell's list sorted too, as MoveSurplus requires.
  Kp_SortByResponse(points);
  std::array<KeyPoints, kCells> cells;
  for (const KeyPoint& point : points) {
    cells[cellOf(point.y, image.height) * kMediumGrid + cellOf(point.x, image.width)].push_back(point);
  }

  KeyPoints runnersUp, rest;
  points.clear();
  for (KeyPoints& cell : cells) {
    // The larger cut has to come first. With a quota of 6, ranks 13 and up go to rest, ranks 7 to
    // 12 to runnersUp, and the first 6 stay.
    MoveSurplus(cell, 2 * quota, rest);
    MoveSurplus(cell, quota, runnersUp);
    Kp_Append(points, cell);
  }

  // Fills the gap up to count, but never asks for less than a fifth of it.
  const int extra = std::max(count - static_cast<int>(points.size()), count / 5);
  // Twice the needed number is kept so that the second cut, after Kp_HarrisResponse, still has a
  // choice.
  Kp_KeepStrongest(rest, 2 * extra);
  Kp_HarrisResponse(image, rest);
  Kp_KeepStrongest(rest, extra);
  Kp_Append(runnersUp, rest);
  Kp_KeepStrongest(runnersUp, extra);
  Kp_Append(points, runnersUp);
}

void Kp_SelectInMaskGrid(KeyPoints& points, ConstView<uint8_t> image, ConstView<uint8_t> mask, const CellFlags& flags,
                         int count) {
  const auto foregroundCells = static_cast<int>(std::count(flags.medium.begin(), flags.medium.end(), true));
  // For a count of 360 and 12 foreground cells out of 36, each of those gets 720 / 36 = 20 and
  // each of the others 360 / 72 = 5. DivideOrZero covers the case that one kind of cell is absent.
  const int foregroundQuota = DivideOrZero(2 * count, 3 * foregroundCells);
  const int backgroundQuota = DivideOrZero(count, 3 * (kCells - foregroundCells));
  // Rounded up, so that the last pixel still falls within the grid: at a width of 1000 a cell is
  // 167 wide and position 999 is in column 5.
  const int width = DivideRoundingUp(image.width, kMediumGrid), height = DivideRoundingUp(image.height, kMediumGrid);
  const auto cellOf = [](int position, int side) {
    return static_cast<int>(1.0f / static_cast<float>(side) * static_cast<float>(position));
  };

  std::array<KeyPoints, kCells> cells;
  for (const KeyPoint& point : points) {
    const int cell = cellOf(point.y, height) * kMediumGrid + cellOf(point.x, width);
    if (!flags.medium[cell] || Reg_IsOnMask(mask, image.height, PositionOf(point))) cells[cell].push_back(point);
  }

  points.clear();
  // Shared by the cells, so each one continues in the table where the previous one stopped.
  size_t cursor = 0;
  for (int index = 0; index < kCells; ++index) {
    KeyPoints& cell = cells[index];
    const bool isForeground = flags.medium[index];
    const int quota = isForeground ? foregroundQuota : backgroundQuota;
    if (const int missing = quota - static_cast<int>(cell.size()); missing > 0) {
      const int left = index % kMediumGrid * width, top = index / kMediumGrid * height;
      const Rect rect = Rect_Clip({left, top, left + width, top + height}, image.size());
      // Background cells pass an empty mask, so their extra points may lie anywhere in the cell.
      Kp_Append(cell, Kp_SampleRandomPoints(image, isForeground ? mask : ConstView<uint8_t>{}, missing, rect, cursor));
    } else {
      Kp_SortByResponse(cell);
      // Only shrinks, since this branch has at least quota points; the sort before it decides
      // which ones stay.
      cell.resize(quota);
    }
    Kp_Append(points, cell);
  }
}

Result Kp_DetectReference(TaskPool* pool, ConstView<uint8_t> image, ConstView<uint8_t> mask, const CellFlags& flags,
                          FusionVec<RegPoint>& positions) {
  KeyPoints points;
  RETURN_IF_FAILED(Kp_Detect(pool, image, mask, points));
  // The flags matter only with a mask; otherwise Kp_Detect has already cut the list.
  if (!mask.empty()) Kp_SelectInMaskGrid(points, image, mask, flags, kMaxKeyPoints);
  positions.resize(points.size());
  std::transform(points.begin(), points.end(), positions.begin(), PositionOf);
  return POK;
}

}  // namespace zeph
