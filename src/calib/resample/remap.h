// The images that the stereo matcher works on, sampled once from the full-size camera frames (the engine's pMainImg
// and pAuxImg) with the rotation, the rectification maps and the refined homographies folded together.
#pragma once

#include <span>

#include "base/spans.h"
#include "calib/geometry/mat3.h"
#include "engine/context/engine_context.h"

namespace zeph {

struct RefinedGeometry {
  Mat3D mainHomography;  ///< from the rectified working grid to the refined one
  Mat3D auxHomography;
  int degree = 0;  ///< 0, 90, 180 or 270: how far the working grid is turned clockwise from the maps
};

struct RemappedPlanes {
  View<uint8_t> mainY;  ///< of the main maps' size, turned by the degree
  View<Pixel2> mainUV;  ///< V first; of the same size, or of exactly half of it each way
  View<uint8_t> auxY;   ///< of the aux maps' size, turned; brought to the brightness of mainY
};

/// The frames are mirrored beyond their edges. PERR_INVALID_ARG for another degree, or a frame, map or plane that is
/// missing or of the wrong size; PERR_BAD_STATE when a camera's positions reach too far outside its frame (the main
/// planes are written before the aux camera is looked at); PERR_NO_MEMORY.
Result Rectify_RemapPair(const EngineContext& engine, TaskPool* pool, const RefinedGeometry& geometry,
                         const RemappedPlanes& output);

struct DiagonalAreas {
  /// In: nonzero where a camera's map points into its frame, in the working grid's size and orientation.
  ConstView<uint8_t> mainMask;
  ConstView<uint8_t> auxMask;

  /// Out: the main mask in the refined grid, one span for each row and one for each column.
  std::span<PixelSpan> mainRows;
  std::span<PixelSpan> mainColumns;
};

/// The same within the row spans of the refined masks; all else is 0. The frames are black beyond their edges, and the
/// chroma has the full size.
Result Rectify_RemapPairDiagonal(const EngineContext& engine, TaskPool* pool, MemMgr* memory,
                                 const RefinedGeometry& geometry, const DiagonalAreas& areas,
                                 const RemappedPlanes& output);

}  // namespace zeph
