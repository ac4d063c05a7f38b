// Widening a face box toward the hair, the shoulders and the sides, whichever way the face is turned.
#pragma once

#include <cstdint>

#include "base/geometry.h"

namespace zeph {

/// In shares of the box's extent, for the sides as an upright face has them.
struct FaceMargins {
  float left;
  float right;
  float above;
  float below;
};

/// Both are limited to 0 at the left and top, and to width - 1 and height - 1 at the right and bottom. A face outside
/// the image therefore gives inverted boxes.
struct ExpandedFace {
  Rect box;
  Rect bordered;  ///< `border` pixels more on every side
};

/// `orientation` is a folded code: 1 upright, 2 with the hair at the left, 3 at the right, 4 upside down. Any other
/// counts as 1.
ExpandedFace ExpandFaceRect(const Rect& face, int32_t orientation, const FaceMargins& margins, int border, Size image);

}  // namespace zeph
