// Two pinhole cameras of one image size, turned slightly so that their epipolar lines become rows.
#pragma once

#include <array>

#include "base/geometry.h"
#include "calib/online/float_mat.h"

namespace zeph {

struct StereoCameraModel {
  /// Angles are in radians. A focal exponent a stands for 3^a * (width + height) pixels. The centre scales multiply
  /// the aux camera's principal point. The six-parameter model ends after kMainFocal, which then serves both cameras.
  enum Parameter {
    kMainYaw,
    kMainRoll,
    kAuxPitch,
    kAuxYaw,
    kAuxRoll,
    kMainFocal,
    kAuxFocal,
    kAuxCentreX,
    kAuxCentreY,
    kMaxParameters
  };
  using Parameters = std::array<float, kMaxParameters>;

  Size image;
  int parameterCount = 0;  ///< 6 or 9
  Parameters parameters{};
};

/// The model of a pair that needs no correction.
StereoCameraModel StereoCameraModel_Start(Size image, int parameterCount, float focalLength);

/// The F with main^T * F * aux = 0 for the points of a true pair.
FloatMat StereoCameraModel_Fundamental(const StereoCameraModel& model);

/// The derivative of that F by one parameter.
FloatMat StereoCameraModel_FundamentalDerivative(const StereoCameraModel& model, int parameter);

/// The rectifying homographies, main first. The main view's centre stays in place, the aux view's in its column.
std::array<FloatMat, 2> RectRefine_Homographies(const StereoCameraModel& model);

}  // namespace zeph
