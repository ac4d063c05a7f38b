// From a pixel of the refined working grid to its position in a camera frame: through the inverse of the refined
// homography, out of the grid's rotation, and through the camera's rectification map. Positions are computed a run at a
// time, as they are sampled, so no plane of them is ever stored.
#pragma once

#include "base/spans.h"
#include "calib/geometry/mat3.h"
#include "calib/resample/frame_sampling.h"
#include "calib/resample/map_margin.h"

namespace zeph {

struct MapComposition {
  Mat3F toRectified;  ///< the inverse of the refined homography
  Size grid;
  int degree;  ///< 0, 90, 180 or 270: how far the grid is turned clockwise from the sensor

  /// Packed, in the sensor's orientation, with as many entries as the grid has pixels.
  const float* mapX;
  const float* mapY;

  bool isSideways() const { return degree % 180 != 0; }
};

struct FramePositions {
  static constexpr int kCapacity = SamplePositions::kCapacity;

  float x[kCapacity];
  float y[kCapacity];
};

/// The positions of at most kCapacity `columns` of one row. The maps are read bilinearly, and beyond their border
/// repeat it.
void Rectify_ComposeMaps(const MapComposition& composition, int row, RowRange columns, FramePositions& positions);

/// The extremes over the grid's outer ring, or over the ends of the spans.
MapExtremes Rectify_FindRemapExtremes(const MapComposition& composition);
MapExtremes Rectify_FindRemapExtremes(const MapComposition& composition, RowRangeList rows, ColRangeList columns);

inline int Rectify_GetRemapMargin(const MapComposition& composition, Size frame) {
  return Rectify_GetLumaMargin(Rectify_FindRemapExtremes(composition), frame);
}

inline int Rectify_GetRemapMarginInRanges(const MapComposition& composition, Size frame, RowRangeList rows,
                                          ColRangeList columns) {
  return Rectify_GetLumaMargin(Rectify_FindRemapExtremes(composition, rows, columns), frame);
}

}  // namespace zeph
