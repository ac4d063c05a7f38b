// The shift that remains between an aligned depth image and the colour image, found by sliding the contours of the one
// over those of the other.
#pragma once

#include "calib/align/alignment.h"

namespace zeph {

/// What the sliding contours are taken from. Any other value finds none.
enum EdgeMatchKind : int32_t { kEdgeMatchInfrared = 0, kEdgeMatchConfidence = 1, kEdgeMatchDistance = 2 };

struct EdgeMatchShift {
  float x = 0;  ///< pixels of the depth image
  float y = 0;
  float score = 0;  ///< the match's cost; smaller is better
};

/// `color` is NV21. `depth` and `ir`, which only its kind reads, have aligned 16-bit samples and one size. The search
/// reaches about 4.7 percent of the longer side each way. Every failure is VSDA_ERR_UNSUPPORTED: it leaves the score
/// alone, and zeroes the shift unless `color` or `depth` is unusable. Depth images below 241 pixels are searched on a
/// coarse grid, and hardly ever match.
Result VSDA_edgeMatching(const PlaneImage* color, const PlaneImage* ir, const PlaneImage* depth, EdgeMatchShift& shift,
                         int32_t kind);

/// Moves `src` by the truncated shift into `dst`, which does not overlap it; what is uncovered becomes 0.
/// VSDA_ERR_UNSUPPORTED for an empty plane or differing sizes.
Result VSDA_translation(ConstView<uint16_t> src, View<uint16_t> dst, float shiftX, float shiftY);

}  // namespace zeph
