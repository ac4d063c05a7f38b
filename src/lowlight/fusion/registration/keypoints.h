// Chooses the points of the reference that are tracked into the other frames. Lists throw std::bad_alloc.
#pragma once

#include "lowlight/fusion/registration/cell_flags.h"
#include "lowlight/fusion/registration/corners.h"
#include "lowlight/fusion/registration/points.h"

namespace zeph {

inline constexpr int kMaxKeyPoints = 300;

/// No keypoint lies nearer than this to an edge.
inline constexpr int kKeyPointBorder = 31;

/// Corners that stand apart. Without a mask they are also spread over the image and cut to kMaxKeyPoints.
Result Kp_Detect(TaskPool* pool, ConstView<uint8_t> image, ConstView<uint8_t> mask, KeyPoints& points);

/// The strongest few of each of 6 x 6 cells, then the best of the rest up to `count`.
void Kp_SelectInGrid(KeyPoints& points, ConstView<uint8_t> image, int count);

/// Gives two thirds of `count` to the foreground cells of the 6 x 6 grid, where points must lie on the mask, and one
/// third to the others. A cell that lacks corners gets pseudo-random points.
void Kp_SelectInMaskGrid(KeyPoints& points, ConstView<uint8_t> image, ConstView<uint8_t> mask, const CellFlags& flags,
                         int count);

/// At most kMaxKeyPoints positions. `mask` may be empty.
Result Kp_DetectReference(TaskPool* pool, ConstView<uint8_t> image, ConstView<uint8_t> mask, const CellFlags& flags,
                          FusionVec<RegPoint>& positions);

}  // namespace zeph
