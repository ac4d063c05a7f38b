/*
 * Gives a camera pair as raw calibration bytes and as the parameters those bytes decode to, so the
 * two forms must change together. Expected pixels for a pair come from toAux, which moves a point
 * into the aux camera's frame, followed by that camera's project.
 */
#include "support/calibration_blob.h"

#include <cmath>
#include <opencv2/calib3d.hpp>

namespace zeph::test {

cv::Point2d CalibratedCamera::project(const cv::Vec3d& point) const {
  const double x = point[0] / point[2], y = point[1] / point[2], r = std::hypot(x, y);
  double factor = 1;
  for (int i = 0; i < 3; ++i) factor += k[i] * std::pow(r, 2 * i + 2) + k[3 + i] * std::pow(r, 2 * i + 1);
  return {cx + fx * x * factor, cy + fy * y * factor};
}

cv::Vec3d CalibratedPair::toAux(const cv::Vec3d& point) const {
  cv::Matx33d matrix;
  cv::Rodrigues(cv::Vec3d(rotation[0], rotation[1], rotation[2]), matrix);
  return matrix * point + cv::Vec3d(translation[0], translation[1], translation[2]);
}

CalibratedPair IdealPair(Size size, double degree, double baseline) {
  // Rounding the logarithm compares ratios: a width of 640 gives exactly 512, while 925 gives 740,
  // whose log2 of 9.53 rounds up to 1024.
  const auto focal = static_cast<uint16_t>(std::exp2(std::round(std::log2(0.8 * size.width))));
  const CalibratedCamera camera{size, focal, focal, static_cast<uint16_t>(size.width / 2),
                                static_cast<uint16_t>(size.height / 2)};
  const double radians = degree * CV_PI / 180;
  // The cosine of 90 degrees comes out near 6e-17, so tiny shares are cut to an exact 0.
  const auto along = [&](double share) { return std::abs(share) < 1e-9 ? 0.f : static_cast<float>(baseline * share); };
  // Without rotation the translation is minus the aux camera's position, and image y points down:
  // with baseline 20, degree 0 gives (-20, 0, 0) and degree 90 gives (0, 20, 0).
  return {camera, camera, {}, {along(-std::cos(radians)), along(std::sin(radians)), 0}};
}

std::vector<uint8_t> CalibrationBlob(const CalibratedPair& pair) {
  std::vector<uint8_t> blob(760);
  PutField(blob, 8, 12000.f);  // version
  PutField(blob, 24, 96.f);    // words per set
  const auto putCamera = [&](int index, const CalibratedCamera& camera) {
    const float id = index + 1;
    PutField(blob, 36 + 12 * index, id);
    PutField(blob, 60 + 4 * index, id);
    PutField(blob, 108 + 48 * index, camera.p);
    PutField(blob, 116 + 48 * index, std::array{float(camera.size.width), float(camera.size.height)});
    PutField(blob, 228 + 24 * index, camera.k);
    // PutField copies the value's own size: these stay 16-bit, hence 8 bytes per camera, while
    // CalibrationParams widens them to float.
    PutField(blob, 276 + 8 * index, std::array{camera.fx, camera.fy, camera.cx, camera.cy});
  };
  putCamera(0, pair.main);
  putCamera(1, pair.aux);
  PutField(blob, 292, pair.rotation);
  PutField(blob, 304, pair.translation);
  return blob;
}

StereoCalibParams CalibrationParams(const CalibratedPair& pair) {
  const auto distortion = [](const CalibratedCamera& camera) {
    const auto& k = camera.k;
    // One float carries both size and p: a width of 640 with p[0] = 0.5 gives 64000.5.
    const float width = camera.p[0] + 100.f * camera.size.width, height = camera.p[1] + 100.f * camera.size.height;
    return std::array{k[0], k[1], width, height, k[2], k[3], k[4], k[5]};
  };
  const auto intrinsics = [](const CalibratedCamera& camera) {
    return std::array{float(camera.fx), float(camera.fy), float(camera.cx), float(camera.cy)};
  };
  return {pair.rotation,        pair.translation,      distortion(pair.main),
          distortion(pair.aux), intrinsics(pair.main), intrinsics(pair.aux)};
}

}  // namespace zeph::test
