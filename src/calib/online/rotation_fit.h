// Fits the camera model to matched points by Levenberg-Marquardt on their Sampson distances.
#pragma once

#include <span>

#include "base/geometry.h"
#include "base/point_pair.h"
#include "calib/online/float_mat.h"

namespace zeph {

enum class RotationModel {
  kSixParameters = 6,   ///< five angles and one focal length, all bounded
  kNineParameters = 9,  ///< also the aux focal length and principal point, all tied to their start by a prior
};

struct RotationFit {
  FloatMat main{};      ///< maps the main view into the rectified frame
  FloatMat aux{};       ///< the same for the aux view
  float rmsBefore = 0;  ///< pixels
  float rmsAfter = 0;   ///< pixels, including the prior; never above rmsBefore
};

/// `focalLength` is the expected one, in pixels. Parameters that the pairs do not constrain keep their start values.
RotationFit RectRefine_FitRotationModel(std::span<const PointPair> pairs, Size image, RotationModel kind,
                                        float focalLength);

}  // namespace zeph
