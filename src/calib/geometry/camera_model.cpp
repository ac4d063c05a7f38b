/*
 * Takes 3D points to pixels through a lens model, and pixels back to rays. Projection applies
 * DisplacementAt once, while Camera_Undistort inverts it by iterating on the same function, so a
 * change to the lens formula reaches both directions.
 */
#include "calib/geometry/camera_model.h"

#include "calib/geometry/rotation.h"

namespace zeph {
namespace {

constexpr int kUndistortIterations = 20;

/// A normalised position p is seen at p * radial + (dx, dy).
struct Displacement {
  float radial, dx, dy;
};

Displacement DisplacementAt(const LensDistortion& lens, float x, float y) {
  const float r2 = x * x + y * y;
  return {lens.radialFactor(r2), 2 * lens.p1 * x * y + lens.p2 * (r2 + 2 * x * x),
          lens.p1 * (r2 + 2 * y * y) + 2 * lens.p2 * x * y};
}

}  // namespace

Vec3F Camera_Undistort(const CameraModel& camera, CameraPixel pixel) {
  const CameraIntrinsics& k = camera.intrinsics;
  // y comes first because the skew term of x needs it.
  const float seenY = (pixel.y - k.cy) / k.fy;
  const float seenX = (pixel.x - k.cx) / k.fx - camera.skew * seenY;
  float x = seenX, y = seenY;
  for (int i = 0; i < kUndistortIterations; ++i) {
    // Each round divides the seen position by the distortion at the last estimate. With k1 = 0.1
    // alone, a seen x of 0.5 at y = 0 goes to 0.4878, then 0.4884. The number of rounds is fixed,
    // with no test for convergence.
    const auto [radial, dx, dy] = DisplacementAt(camera.distortion, x, y);
    x = (seenX - dx) / radial;
    y = (seenY - dy) / radial;
  }
  // The skew goes back in, so that cx + fx * x is the pixel of the same camera without distortion.
  return {x + camera.skew * y, y, 1};
}

void Rectify_TransformPoints(std::span<const Vec3F> points, const Vec3F& rotation, const Vec3F& translation,
                             Vec3F* moved) {
  const Mat3F matrix = Rectify_RotVecToMat(rotation);
  for (const Vec3F& point : points) {
    const Vec3F turned = Mat3_MulVec(matrix, point);
    *moved++ = {turned[0] + translation[0], turned[1] + translation[1], turned[2] + translation[2]};
  }
}

void Rectify_ProjectPoints(std::span<const Vec3F> points, const Vec3F& rotation, const Vec3F& translation,
                           const CameraModel& camera, CameraPixel* pixels) {
  const CameraIntrinsics& k = camera.intrinsics;
  for (const Vec3F& point : points) {
    Vec3F moved;
    Rectify_TransformPoints({&point, 1}, rotation, translation, &moved);
    const float x = moved[0] / moved[2], y = moved[1] / moved[2];
    const auto [radial, dx, dy] = DisplacementAt(camera.distortion, x, y);
    const float seenX = x * radial + dx, seenY = y * radial + dy;
    *pixels++ = {k.cx + k.fx * (seenX + camera.skew * seenY), k.cy + k.fy * seenY};
  }
}

}  // namespace zeph
