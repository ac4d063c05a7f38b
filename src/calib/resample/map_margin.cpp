/*
 * Finds how far a pair of coordinate maps reaches and turns this into a border width that can be
 * compared with the frame's size. The search visits only the ends of rows and columns and widens a
 * range whose minima start at 0, which is what keeps the margin from going below zero. Margins are
 * counted in luma pixels or in chroma pairs, and each kind has its own limit check.
 */
#include "calib/resample/map_margin.h"

#include <cmath>

#include "base/numeric.h"

namespace zeph {
namespace {

// Both comparisons are false for NaN, so such an entry leaves the range as it was.
void Widen(float& low, float& high, float value) {
  if (value < low) low = value;
  if (value > high) high = value;
}

/// `rowEnds(y)` and `columnEnds(x)` give the range of entries that a row or a column has.
template <typename RowEnds, typename ColumnEnds>
MapExtremes FindExtremes(ConstCoordinateMaps maps, MapOutlineRule rule, RowEnds rowEnds, ColumnEnds columnEnds) {
  const Size size = maps.size();
  MapExtremes found{0, 0, static_cast<float>(size.width - rule.inset), static_cast<float>(size.height - rule.inset)};
  const auto visit = [&](int x, int y, bool isRowEnd) {
    if (rule.bothAxes || isRowEnd) Widen(found.minX, found.maxX, maps.x.at(x, y));
    if (rule.bothAxes || !isRowEnd) Widen(found.minY, found.maxY, maps.y.at(x, y));
  };
  for (int y = 0; y < size.height; ++y) {
    const RowRange ends = rowEnds(y);
    if (ends.empty()) continue;
    visit(ends.begin, y, true);
    visit(ends.end - 1, y, true);
  }
  for (int x = 0; x < size.width; ++x) {
    const RowRange ends = columnEnds(x);
    if (ends.empty()) continue;
    visit(x, ends.begin, false);
    visit(x, ends.end - 1, false);
  }
  return found;
}

// A negative first marks a span without entries.
RowRange RangeOf(PixelSpan span) { return span.first < 0 ? RowRange{} : RowRange{span.first, span.end}; }

}  // namespace

MapExtremes Rectify_FindMapExtremes(ConstCoordinateMaps maps, MapOutlineRule rule) {
  const RowRange wholeRow{0, maps.size().width}, wholeColumn{0, maps.size().height};
  return FindExtremes(
      maps, rule, [&](int) { return wholeRow; }, [&](int) { return wholeColumn; });
}

MapExtremes Rectify_FindMapExtremes(ConstCoordinateMaps maps, MapOutlineRule rule, RowRangeList rows,
                                    ColRangeList columns) {
  return FindExtremes(
      maps, rule, [&](int y) { return RangeOf(rows[y]); }, [&](int x) { return RangeOf(columns[x]); });
}

int Rectify_GetLumaMargin(const MapExtremes& extremes, Size frame) {
  const auto axisMargin = [](double low, double high, int length) {
    // The + 2 makes room for the block's second sample: for a length of 640, a high of 638 needs
    // 0, and 639.5 needs 640 + 2 - 640 = 2. A low of -3.2 needs 4. Doubles and the saturating cast
    // keep far-off coordinates from overflowing an int.
    return std::max(-std::floor(low), std::ceil(high) + 2 - length);
  };
  return SaturateCast<int>(std::max(axisMargin(extremes.minX, extremes.maxX, frame.width),
                                    axisMargin(extremes.minY, extremes.maxY, frame.height)));
}

int Rectify_GetChromaMargin(const MapExtremes& extremes, Size frame) {
  return Rectify_GetLumaMargin({extremes.minX / 2, extremes.minY / 2, extremes.maxX / 2, extremes.maxY / 2},
                               {frame.width / 2, frame.height / 2});
}

Result Rectify_CheckLumaMargin(int margin, Size frame) {
  if (margin > std::max(frame.width, frame.height) / 2) return PERR_BAD_STATE;
  return POK;
}

Result Rectify_CheckChromaMargin(int margin, Size frame) {
  // The margin counts pairs, so a quarter of the luma side is half of the chroma side: 160 for a
  // longer side of 640.
  if (margin > std::max(frame.width, frame.height) / 4) return PERR_BAD_STATE;
  return POK;
}

}  // namespace zeph
