// Camera pairs for tests, and the calibration blob that describes one. See docs/calibration.md for the conventions.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <opencv2/core.hpp>
#include <vector>

#include "base/geometry.h"
#include "engine/context/calibration_state.h"

namespace zeph::test {

struct CalibratedCamera {
  Size size;
  uint16_t fx = 0, fy = 0, cx = 0, cy = 0;
  std::array<float, 6> k{};  ///< k1 to k3 for the even powers of the radius, k4 to k6 for the odd ones
  std::array<float, 2> p{};

  /// The pixel that shows a point given in this camera's frame, with radial distortion only.
  cv::Point2d project(const cv::Vec3d& point) const;
};

/// X_aux = R(rotation) X_main + translation.
struct CalibratedPair {
  CalibratedCamera main, aux;
  std::array<float, 3> rotation{};  ///< a rotation vector in radians
  std::array<float, 3> translation{};

  /// A point of the main camera's frame in the aux camera's.
  cv::Vec3d toAux(const cv::Vec3d& point) const;
};

/// Two equal, parallel cameras without distortion, with the aux camera `baseline` away in the direction of the image
/// degree (0 right, 90 above). The focal length is the power of two nearest to 0.8 widths, which keeps the maps exact.
CalibratedPair IdealPair(Size size, double degree = 0, double baseline = 20);

/// The 760 bytes for VLM_ZEPH_SetCaliData.
std::vector<uint8_t> CalibrationBlob(const CalibratedPair& pair);

/// What that blob decodes to, for VLMZPH_SetCaliData.
StereoCalibParams CalibrationParams(const CalibratedPair& pair);

/// Overwrites a field of a blob.
template <typename T>
void PutField(std::vector<uint8_t>& blob, size_t offset, const T& value) {
  std::memcpy(blob.data() + offset, &value, sizeof value);
}

}  // namespace zeph::test
