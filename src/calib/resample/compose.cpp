/*
 * Turns a run of grid pixels into positions in a camera frame, in two passes that share a table of
 * taps on the stack. The first pass applies the homography and the rotation and records four map
 * entries and two weights for each pixel; the second reads both maps through that table, so the
 * taps are worked out once and used twice. The outline search sends single pixels through the same
 * path, so its extremes come from the very arithmetic that sampling uses. A run may hold at most
 * kCapacity columns.
 */
#include "calib/resample/compose.h"

#include <cmath>

#include "base/numeric.h"
#include "base/vectorised.h"

namespace zeph {
namespace {

constexpr int kCapacity = FramePositions::kCapacity;

/// For each position, the top left of the four map entries around it, and the weights of its column and row.
struct MapTaps {
  int32_t index[kCapacity];
  int32_t toRight[kCapacity];  ///< 0 beyond the map's border, else 1
  int32_t toBelow[kCapacity];  ///< 0 beyond the map's border, else the map's width
  float leftWeight[kCapacity];
  float topWeight[kCapacity];
};

struct AxisTaps {
  int first;
  int second;
  float firstWeight;
};

// Limiting the position before the cast keeps infinities and huge values convertible to int.
// Position 2.25 of 10 gives entries 2 and 3 with a first weight of 0.75; -0.5 gives entry 0 twice,
// so the weight no longer matters and the border repeats.
AxisTaps TapsAt(float position, int length) {
  position = position > -1 ? position : -1;  // also for NaN
  position = position < length ? position : length;
  const float whole = std::floor(position);
  const int index = static_cast<int>(whole);
  return {Clamp(index, 0, length - 1), Clamp(index + 1, 0, length - 1), whole + 1 - position};
}

template <int kDegree>
void FindTapsAtDegree(const MapComposition& composition, int row, RowRange columns, MapTaps& __restrict taps) {
  const Mat3F h = composition.toRectified;
  const Size grid = composition.grid, map = kDegree % 180 == 0 ? grid : Size{grid.height, grid.width};
  const float y = row, lastColumn = grid.width - 1, lastRow = grid.height - 1;
  // The terms that depend on the row alone are computed once; each column adds its x term and
  // divides by the third coordinate.
  const float rowU = h[1] * y + h[2], rowV = h[4] * y + h[5], rowW = h[7] * y + h[8];
  for (int i = 0; i < columns.size(); ++i) {
    const float x = columns.begin + i, reciprocal = 1 / (rowW + h[6] * x);
    const float u = (rowU + h[0] * x) * reciprocal, v = (rowV + h[3] * x) * reciprocal;
    // Undoes the clockwise turn. At 90 degrees a grid 4 wide and 3 high has a map 3 wide and 4
    // high, and grid position (0, 0) reads column 0 of row 3, the map's bottom left.
    const float a = kDegree == 0 ? u : kDegree == 90 ? v : kDegree == 180 ? lastColumn - u : lastRow - v;
    const float b = kDegree == 0 ? v : kDegree == 90 ? lastColumn - u : kDegree == 180 ? lastRow - v : u;
    const AxisTaps across = TapsAt(a, map.width), down = TapsAt(b, map.height);
    taps.index[i] = down.first * map.width + across.first;
    taps.toRight[i] = across.second - across.first;
    taps.toBelow[i] = (down.second - down.first) * map.width;
    taps.leftWeight[i] = across.firstWeight;
    taps.topWeight[i] = down.firstWeight;
  }
}

ZEPH_VECTORISED void FindTaps(const MapComposition& composition, int row, RowRange columns, MapTaps& __restrict taps) {
  switch (composition.degree) {
    case 0:
      return FindTapsAtDegree<0>(composition, row, columns, taps);
    case 90:
      return FindTapsAtDegree<90>(composition, row, columns, taps);
    case 180:
      return FindTapsAtDegree<180>(composition, row, columns, taps);
    // Any other degree is handled as 270, so the caller must pass one of the four values.
    default:
      return FindTapsAtDegree<270>(composition, row, columns, taps);
  }
}

ZEPH_VECTORISED void ReadMaps(const float* mapX, const float* mapY, const MapTaps& taps, int count,
                              FramePositions& __restrict positions) {
  for (int i = 0; i < count; ++i) {
    const int topLeft = taps.index[i], topRight = topLeft + taps.toRight[i];
    const int bottomLeft = topLeft + taps.toBelow[i], bottomRight = topRight + taps.toBelow[i];
    const auto read = [&](const float* map) {
      // Blends from the right entry towards the left: with left 10, right 14 and a left weight of
      // 0.75, the result is 14 + 0.75 * -4 = 11.
      const float top = map[topRight] + taps.leftWeight[i] * (map[topLeft] - map[topRight]);
      const float bottom = map[bottomRight] + taps.leftWeight[i] * (map[bottomLeft] - map[bottomRight]);
      return bottom + taps.topWeight[i] * (top - bottom);
    };
    positions.x[i] = read(mapX);
    positions.y[i] = read(mapY);
  }
}

/// The maxima start at the grid's size less `inset`.
template <typename RowSpan, typename ColumnSpan>
MapExtremes OutlineExtremes(const MapComposition& composition, int inset, RowSpan rowSpan, ColumnSpan columnSpan) {
  const Size grid = composition.grid;
  MapExtremes extremes{0, 0, static_cast<float>(grid.width - inset), static_cast<float>(grid.height - inset)};
  const auto include = [&](int x, int y) {
    FramePositions position;
    Rectify_ComposeMaps(composition, y, {x, x + 1}, position);
    // The running extreme has to be the first argument: std::min and std::max return it when the
    // comparison with a NaN is false.
    extremes = {std::min(extremes.minX, position.x[0]), std::min(extremes.minY, position.y[0]),
                std::max(extremes.maxX, position.x[0]), std::max(extremes.maxY, position.y[0])};
  };
  for (int y = 0; y < grid.height; ++y) {
    if (const RowRange span = rowSpan(y); !span.empty()) {
      include(span.begin, y);
      include(span.end - 1, y);
    }
  }
  for (int x = 0; x < grid.width; ++x) {
    if (const RowRange span = columnSpan(x); !span.empty()) {
      include(x, span.begin);
      include(x, span.end - 1);
    }
  }
  return extremes;
}

}  // namespace

void Rectify_ComposeMaps(const MapComposition& composition, int row, RowRange columns, FramePositions& positions) {
  MapTaps taps;
  FindTaps(composition, row, columns, taps);
  ReadMaps(composition.mapX, composition.mapY, taps, columns.size(), positions);
}

MapExtremes Rectify_FindRemapExtremes(const MapComposition& composition) {
  const auto whole = [](int length) { return [length](int) { return RowRange{0, length}; }; };
  return OutlineExtremes(composition, 2, whole(composition.grid.width), whole(composition.grid.height));
}

MapExtremes Rectify_FindRemapExtremes(const MapComposition& composition, RowRangeList rows, ColRangeList columns) {
  const auto from = [](RowRangeList spans) {
    return [spans](int i) { return RowRange{spans[i].first, spans[i].end}; };
  };
  return OutlineExtremes(composition, 1, from(rows), from(columns));
}

}  // namespace zeph
