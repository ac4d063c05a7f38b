// A pinhole camera with lens distortion. A point (X, Y, Z) before it has the normalised position (X / Z, Y / Z).
#pragma once

#include <span>

#include "calib/geometry/mat3.h"

namespace zeph {

/// In pixels.
struct CameraIntrinsics {
  float fx, fy, cx, cy;
};

struct LensDistortion {
  float k1, k2, k3;  ///< of r^2, r^4, r^6
  float k4, k5, k6;  ///< of r, r^3, r^5: not the denominator of a rational model
  float p1, p2;      ///< tangential; the maps ignore them

  /// What a normalised position of squared radius `r2` is multiplied by.
  float radialFactor(float r2) const {
    const float r4 = r2 * r2;
    return r2 * (k1 + k2 * r2 + k3 * r4) + 1 + (k4 + k5 * r2 + k6 * r4) * std::sqrt(r2);
  }
};

struct CameraModel {
  CameraIntrinsics intrinsics;
  float skew;
  LensDistortion distortion;
};

struct CameraPixel {
  float x, y;
};

constexpr Mat3F Camera_Matrix(const CameraIntrinsics& k) { return {k.fx, 0, k.cx, 0, k.fy, k.cy, 0, 0, 1}; }

/// The same camera behind an image resized by `scale`.
constexpr CameraIntrinsics Camera_Scaled(const CameraIntrinsics& k, float scale) {
  return {scale * k.fx, scale * k.fy, scale * k.cx, scale * k.cy};
}

/// The ray (x, y, 1) that a pixel sees.
Vec3F Camera_Undistort(const CameraModel& camera, CameraPixel pixel);

/// R(rotation) p + translation for each point. `moved` has room for them all.
void Rectify_TransformPoints(std::span<const Vec3F> points, const Vec3F& rotation, const Vec3F& translation,
                             Vec3F* moved);

/// The pixel that shows each point, once it is moved as above.
void Rectify_ProjectPoints(std::span<const Vec3F> points, const Vec3F& rotation, const Vec3F& translation,
                           const CameraModel& camera, CameraPixel* pixels);

}  // namespace zeph
