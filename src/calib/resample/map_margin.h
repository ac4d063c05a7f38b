// How far coordinate maps reach beyond the frame that they sample. Sampling is safe at any distance (frame_sampling.h);
// the margin only tells maps that do not belong to the frame from those that do.
#pragma once

#include "base/result.h"
#include "base/spans.h"
#include "calib/geometry/coordinate_maps.h"

namespace zeph {

/// The least and greatest positions on a map's outline, where a smooth map has its extremes. NaN is passed over.
struct MapExtremes {
  float minX, minY, maxX, maxY;
};

struct MapOutlineRule {
  /// The minima start at 0, and the maxima at the map's own size less this.
  int inset;
  /// Whether every outline entry counts for both axes, or row ends only for x and column ends only for y.
  bool bothAxes;
};

/// Over the first and last entry of every row and column.
MapExtremes Rectify_FindMapExtremes(ConstCoordinateMaps maps, MapOutlineRule rule);

/// Over the first and last entry of every span that is not empty.
MapExtremes Rectify_FindMapExtremes(ConstCoordinateMaps maps, MapOutlineRule rule, RowRangeList rows,
                                    ColRangeList columns);

/// The border, in pixels, that holds a 2 x 2 block at each extreme. Never negative; saturates.
int Rectify_GetLumaMargin(const MapExtremes& extremes, Size frame);

/// The same for the frame's half-size chroma plane, in pairs.
int Rectify_GetChromaMargin(const MapExtremes& extremes, Size frame);

/// PERR_BAD_STATE for a margin above half of the frame's longer side.
Result Rectify_CheckLumaMargin(int margin, Size frame);

/// PERR_BAD_STATE for a margin above a quarter of the frame's longer side.
Result Rectify_CheckChromaMargin(int margin, Size frame);

inline int Rectify_GetMapMargin(ConstCoordinateMaps maps, Size frame) {
  return Rectify_GetLumaMargin(Rectify_FindMapExtremes(maps, {.inset = 2, .bothAxes = false}), frame);
}

inline int Rectify_GetMapMarginInRanges(ConstCoordinateMaps maps, Size frame, RowRangeList rows, ColRangeList columns) {
  return Rectify_GetLumaMargin(Rectify_FindMapExtremes(maps, {.inset = 2, .bothAxes = false}, rows, columns), frame);
}

}  // namespace zeph
