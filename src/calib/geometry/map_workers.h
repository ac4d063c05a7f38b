// Filling one camera's rectification maps, pixel by pixel.
#pragma once

#include "calib/geometry/coordinate_maps.h"
#include "calib/geometry/distortion_tables.h"

namespace zeph {

/// Of the maps' size: 1 where they point within a source image, else 0.
struct MapValidity {
  View<uint8_t> mask;
  Size source;
};

/// With the camera's radial coefficients. An empty mask is not written.
Result Rectify_MapDiagonal(TaskPool* pool, const RectifiedCamera& camera, CoordinateMaps maps,
                           const MapValidity& validity);

/// With a table in their place, whose last entry serves every radius beyond it.
Result Rectify_MapDiagonalTable(TaskPool* pool, const RectifiedCamera& camera, const FactorTable& factors,
                                CoordinateMaps maps, const MapValidity& validity);

inline Result Rectify_MapPlain(TaskPool* pool, const RectifiedCamera& camera, CoordinateMaps maps) {
  return Rectify_MapDiagonal(pool, camera, maps, {});
}

inline Result Rectify_MapTable(TaskPool* pool, const RectifiedCamera& camera, const FactorTable& factors,
                               CoordinateMaps maps) {
  return Rectify_MapDiagonalTable(pool, camera, factors, maps, {});
}

}  // namespace zeph
