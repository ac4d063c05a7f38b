// The pixel work behind Rectify_WarpPerspective.
#pragma once

#include "calib/resample/warp.h"

namespace zeph {

/// Where `toSource` takes a destination position. One on or behind the horizon stays where it is.
std::array<double, 2> Rectify_WarpPosition(const Mat3D& toSource, double x, double y);

/// Tiles have a side of 1 << this.
int Rectify_GetWarpTileBits(Size image);

/// The images and the sampling have passed the checks of Rectify_WarpPerspective.
struct TiledWarp {
  const PlaneImage& src;
  const PlaneImage& dst;
  Mat3D toSource;
  WarpSampling sampling;
  WarpBorder border;
  int tileBits;
};

/// Writes the destination rows of one row of tiles.
void Rectify_WarpTileRow(const TiledWarp& warp, int tileRow);

}  // namespace zeph
