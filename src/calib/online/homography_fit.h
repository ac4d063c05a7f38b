// From true pairs to the two refined homographies.
#pragma once

#include <span>

#include "base/geometry.h"
#include "base/point_pair.h"
#include "calib/geometry/mat3.h"

namespace zeph {

struct HomographyFit {
  Mat3D main;
  Mat3D aux;
  float rms;  ///< pixels
};

/// For a calibrated pair: the nine-parameter model. Both homographies end in 1.
HomographyFit RectRefine_FitCalibrated(std::span<const PointPair> pairs, Size image, float focalLength);

/// Without calibration: searches for the aux view's scale, takes out its row offset, and fits the six-parameter model
/// to the rest. There is at least one pair. Throws std::bad_alloc.
HomographyFit RectRefine_FitScaled(std::span<const PointPair> pairs, Size image, float focalLength);

}  // namespace zeph
