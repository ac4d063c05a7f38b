// The long contours of an image, and for every pixel what the nearest of them is like.
#pragma once

#include "calib/align/alignment.h"

namespace zeph {

inline constexpr float kEdgeMatchHalfTurn = 3.1415926f;

struct EdgeMatchPoint {
  Point position;
  float angle;  ///< of the contour's normal, from one to two half turns
};

struct EdgeMatchSide {
  Vector<EdgeMatchPoint> points;  ///< one contour after another
  Plane<float> distances;         ///< deliberately 0 beyond the distance limit
  Plane<float> orientations;
};

/// VSDA_ERR_UNSUPPORTED when no contour is long enough. They throw when OpenCV or a list runs out of memory.
Result EdgeMatch_ExtractTemplateEdges(ConstView<uint8_t> image, float distanceLimit, EdgeMatchSide& side);
Result EdgeMatch_ExtractSearchEdges(ConstView<Pixel3> image, float distanceLimit, EdgeMatchSide& side);

}  // namespace zeph
