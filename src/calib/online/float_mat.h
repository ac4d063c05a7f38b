// The single-precision matrices of the online refinement, applied to pixel positions.
#pragma once

#include "calib/geometry/mat3.h"

namespace zeph {

using FloatMat = Mat3F;

/// m * (x, y, 1).
constexpr Vec3F FloatMat_Apply(const FloatMat& m, float x, float y) { return Mat3_MulVec<float>(m, {x, y, 1}); }

/// The point's image under a homography; not finite for a point on its horizon.
constexpr std::array<float, 2> FloatMat_MapPoint(const FloatMat& homography, float x, float y) {
  const auto [u, v, w] = FloatMat_Apply(homography, x, y);
  return {u / w, v / w};
}

}  // namespace zeph
