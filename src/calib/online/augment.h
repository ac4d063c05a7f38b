// The refinement's candidate-list mode: where the inliers cover the picture badly, corners that were lost get a second
// chance. Lists throw std::bad_alloc without memory.
#pragma once

#include "base/spans.h"
#include "calib/online/matching.h"

namespace zeph {

/// Where the main view has picture. Without spans, everywhere.
struct RefineCoverage {
  Size image;
  Vector<PixelSpan> spans;  ///< for each row, the validity mask less a margin
  int64_t area = 0;         ///< of the row spans of the plane's own nonzero pixels
};

/// `mask` is empty or of the plane's size.
Result RectRefine_MeasureSpans(TaskPool* pool, MemMgr* memory, ConstView<uint8_t> plane, ConstView<uint8_t> mask,
                               RefineCoverage& coverage);

/// Clears the outermost nonzero pixel and the 30 after it from both ends of every column, then of every row.
void RectRefine_ErodeMaskBorder(View<uint8_t> mask);

/// Whether too many cells of a 4 x 4 grid hold fewer than two inliers.
bool RectRefine_CoverageIsPoor(const RefineCoverage& coverage, std::span<const PointPair> inliers);

/// Tracks the lost corners of thinly covered cells again, adds them to `inliers`, and drops the pairs that move unlike
/// the rest.
Result RectRefine_Augment(TaskPool* pool, MemMgr* memory, const RefinePlanes& planes, const RefineCoverage& coverage,
                          std::span<const FeatureTrack> candidates, Vector<PointPair>& inliers);

}  // namespace zeph
