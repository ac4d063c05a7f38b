// The two cameras of an alignment, and what is computed once for them.
#pragma once

#include <cmath>

#include "base/task_pool.h"
#include "calib/align/alignment.h"

namespace zeph {

struct VsdaPoint {
  float x = 0;
  float y = 0;
};

/// The calibration carries no tangential distortion.
struct VsdaCamera {
  float fx = 0, fy = 0, cx = 0, cy = 0;
  float skew = 0;
  float k1 = 0, k2 = 0, k3 = 0;
  Size size;

  float radialFactor(VsdaPoint point) const {
    const float r2 = point.x * point.x + point.y * point.y;
    return 1 + k1 * r2 + k2 * r2 * r2 + k3 * r2 * r2 * r2;
  }
};

struct VsdaParams {
  VsdaCamera color;  ///< at the working size
  VsdaCamera depth;
  std::array<double, 9> rotation{};
  std::array<double, 3> translation{};
  int maxDepth = 0;
  int minDepth = 0;
};

struct VsdaHandle {
  MemMgr* memory = nullptr;
  Owned<TaskPool> pool;  ///< empty when it could not start
  VsdaParams params;
  Plane<VsdaPoint> undistorted;  ///< for each depth pixel, where an ideal lens would show it
  Plane<VsdaPoint> landings;     ///< for each output pixel that holds a sample, where exactly that landed
};

/// From a point at unit distance to its pixel.
inline VsdaPoint Vsda_DistortPoint(const VsdaCamera& camera, VsdaPoint point) {
  const float radial = camera.radialFactor(point);
  const float x = point.x * radial, y = point.y * radial;
  return {camera.fx * (x + camera.skew * y) + camera.cx, camera.fy * y + camera.cy};
}

/// A depth pixel as the colour camera sees it. Neither member need be finite.
template <typename Real>
struct VsdaProjection {
  VsdaPoint position;
  Real distance;
};

/// `Real` is the precision of the step from one camera's frame to the other's.
template <typename Real>
VsdaProjection<Real> Vsda_Project(const VsdaParams& params, VsdaPoint undistorted, float distance) {
  const VsdaCamera& camera = params.depth;
  const Real x = (undistorted.x - camera.cx) * distance / camera.fx;
  const Real y = (undistorted.y - camera.cy) * distance / camera.fy;
  const auto moved = [&](int axis) {
    const double* row = &params.rotation[3 * axis];
    return Real(row[0]) * x + Real(row[1]) * y + Real(row[2]) * distance + Real(params.translation[axis]);
  };
  const Real z = moved(2);
  return {Vsda_DistortPoint(params.color, {static_cast<float>(moved(0) / z), static_cast<float>(moved(1) / z)}), z};
}

/// Whether a position is near to what the focal lengths alone predict. Far outside its field of view a distortion
/// polynomial folds back into the image.
inline bool Vsda_IsPlausible(const VsdaParams& params, Point depthPixel, VsdaPoint position) {
  constexpr float kTolerance = 0.3f;  // of the image's side
  const auto isNear = [](float found, float zoom, int pixel, int depthSide, int colorSide) {
    return std::abs(found - zoom * static_cast<float>(pixel - depthSide / 2) - static_cast<float>(colorSide / 2)) <=
           kTolerance * static_cast<float>(colorSide);
  };
  const VsdaCamera &color = params.color, &depth = params.depth;
  return isNear(position.x, color.fx / depth.fx, depthPixel.x, depth.size.width, color.size.width) &&
         isNear(position.y, color.fy / depth.fy, depthPixel.y, depth.size.height, color.size.height);
}

}  // namespace zeph
