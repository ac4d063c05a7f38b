// The images on which the tracker works. Each is an inner view with a whole window of readable pixels around it.
#pragma once

#include "base/task_pool.h"
#include "lowlight/fusion/mat.h"

namespace zeph {

/// The side of the tracker's window, and the margin of every level.
inline constexpr int kLkWindow = 21;

/// The smallest side whose half-size level is still larger than the window.
inline constexpr int kLkMinSide = 4 * kLkWindow + 1;

/// Large frames are tracked at a quarter of their size, and only refined at full size.
inline constexpr int kLkQuarterScale = 4;

/// The elements of a pyramid. At scale 1 the base is the frame itself, and only it and the half exist.
enum LkLevel { kLkBase, kLkHalf, kLkFull, kLkQuarterImage };

using LkPyramid = FusionVec<FusionMat>;

/// Allocates what a frame of this size needs at scale 1 or 4. PERR_INVALID_ARG when it is too small; PERR_NO_MEMORY.
Result Lk_LayOutPyramid(MemMgr* memory, Size frame, int scale, LkPyramid& pyramid);

/// Fills a pyramid laid out for this size. It then looks into `frame`. PERR_NO_MEMORY.
Result Lk_BuildFramePyramid(TaskPool* pool, const PlaneImage& frame, LkPyramid& pyramid);

inline bool Lk_HasFullLevel(const LkPyramid& pyramid) { return pyramid.size() > kLkFull; }

}  // namespace zeph
