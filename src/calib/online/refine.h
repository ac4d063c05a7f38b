// Online refinement of the rectification: what the calibration left of a row offset, a rotation or a difference in
// scale is measured on the capture itself and folded into one homography per view.
#pragma once

#include <span>

#include "base/owners.h"
#include "base/point_pair.h"
#include "base/task_pool.h"
#include "calib/geometry/mat3.h"

namespace zeph {

struct RectRefineInput {
  /// Rectified luma of one size, at least 169 x 89. A pixel of 0 counts as outside the picture.
  ConstView<uint8_t> main;
  ConstView<uint8_t> aux;
  int maxDisparity = 128;
  int focalLength = 0;  ///< in pixels of these planes
  bool calibrated = true;

  /// Gives lost corners a second chance when the first fit is weak or rests on a part of the picture only.
  bool candidateList = false;
  ConstView<uint8_t> mainMask;  ///< optional, and read in that mode only: nonzero where the main view is valid
};

/// A disparity is the main column minus the aux column.
struct RectRefineOutput {
  /// From the rectified grid to the refined one. Written once the model is fitted, even if the run then fails.
  Mat3D mainHomography = Mat3_Identity<double>();
  Mat3D auxHomography = Mat3_Identity<double>();

  /// The range to search. Written on success only.
  int minDisparity = 0;
  int maxDisparity = 128;

  Vector<PointPair> pairs;  ///< at most 720 that lie on equal rows, in refined coordinates
};

/// PERR_BAD_STATE when the views have too few points in common or are too small, PERR_INVALID_ARG for planes that are
/// empty or differ in size, or PERR_NO_MEMORY. The corners, and so the result, differ with and without a pool.
Result RectRefine_Run(TaskPool* pool, MemMgr* memory, const RectRefineInput& input, RectRefineOutput& output);

/// Bytes of work memory to set aside for the refinement and the remap after it.
int64_t RectRefine_GetWorkSize(Size image);

/// The last step of RectRefine_Run: fills in the range and the pairs from the output's homographies. Throws
/// std::bad_alloc.
Result RectRefine_MeasureRange(std::span<const PointPair> pairs, Size image, RectRefineOutput& output);

}  // namespace zeph
