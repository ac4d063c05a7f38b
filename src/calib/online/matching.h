// Finds corresponding points in a roughly rectified pair. Lists throw std::bad_alloc without memory.
#pragma once

#include <span>

#include "base/owners.h"
#include "base/point_pair.h"
#include "calib/online/corners.h"
#include "calib/online/tracker.h"

namespace zeph {

/// For one quarter of a plane.
inline constexpr CornerParams kRefineCornerParams{.i32MaxCorners = 250,
                                                  .dQualityLevel = 0.004,
                                                  .dMinDistance = 15.0,
                                                  .i32BlockSize = 3,
                                                  .bUseHarris = true,
                                                  .dHarrisK = 0.04};

/// Points are spread over a grid with this many cells each way.
inline constexpr int kRefineGridCells = 6;

/// Cell `index` of that grid, in reading order. Cells have even sides; the last ones take the rest.
Rect RectRefine_GridCell(Size image, int index);

inline bool RectRefine_CellContains(const Rect& cell, float x, float y) {
  return x >= cell.left && x < cell.right && y >= cell.top && y < cell.bottom;
}

/// Corners away from the border, at most 20 to a grid cell, as tracks yet to be followed. With a pool each quarter of
/// the plane is searched by itself, which gives other corners than one search of the whole.
Result RectRefine_PickCorners(TaskPool* pool, MemMgr* memory, ConstView<uint8_t> plane, Vector<FeatureTrack>& tracks);

/// Displacements are main minus aux, in whole pixels. All zero when too few tracks agree.
struct ShiftEstimate {
  Point shift{};  ///< the commonest displacement, at least 5 columns long
  Size span;      ///< the longest displacements, leaving out a twentieth at either end
};

ShiftEstimate RectRefine_EstimateShift(std::span<const FeatureTrack> tracks);

/// dst(x, y) = src(x - shift.x, y - shift.y), with the edges replicated.
void RectRefine_ShiftPlane(ConstView<uint8_t> src, Point shift, View<uint8_t> dst);

struct RefinePlanes {
  ConstView<uint8_t> main;
  ConstView<uint8_t> aux;
};

/// Follows the tracks into the aux plane moved by the estimate, with a window that suits its span; the positions are
/// those in the unmoved plane. PERR_BAD_STATE for no tracks or planes too small to track in.
Result RectRefine_TrackShifted(TaskPool* pool, MemMgr* memory, const RefinePlanes& planes,
                               const ShiftEstimate& estimate, double minEigThreshold, std::span<FeatureTrack> tracks);

/// Follows the tracks, then again from the dominant shift, and keeps those on which both agree if there are enough.
/// Fails as RectRefine_TrackShifted does.
Result RectRefine_TrackCandidates(TaskPool* pool, MemMgr* memory, const RefinePlanes& planes,
                                  Vector<FeatureTrack>& tracks);

/// The tracks that stay near their row and clear of black pixels, which count as outside the picture.
Vector<PointPair> RectRefine_ConsistentPairs(ConstView<uint8_t> main, std::span<const FeatureTrack> tracks);

}  // namespace zeph
