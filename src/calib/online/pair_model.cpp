/*
 * Computes the fundamental matrix of a two-camera model, its derivatives by the model's
 * parameters, and the homographies that rectify the pair. Everything is built from two products,
 * MainRays and AuxRays, which turn pixels into rays in a common rectified frame. Passing a
 * parameter as `derivedBy` replaces the one factor that depends on it by its derivative, so the
 * same code serves values and derivatives.
 */
#include "calib/online/pair_model.h"

#include <cmath>

namespace zeph {
namespace {

using Model = StereoCameraModel;
using enum StereoCameraModel::Parameter;

constexpr float kLn3 = 1.0986123f;

/// Asks for a matrix itself rather than for its derivative by a parameter.
constexpr int kUnderived = -1;

enum class Axis { kX, kY, kZ };

/// The rotation about an axis, or its derivative by the angle.
FloatMat Rotation(Axis axis, float angle, bool derived = false) {
  const float c = derived ? -std::sin(angle) : std::cos(angle);
  const float s = derived ? std::cos(angle) : std::sin(angle);
  const float fixed = derived ? 0 : 1;
  if (axis == Axis::kX) return {fixed, 0, 0, 0, c, -s, 0, s, c};
  if (axis == Axis::kY) return {c, 0, s, 0, fixed, 0, -s, 0, c};
  return {c, -s, 0, s, c, 0, 0, 0, fixed};
}

// A parameter index selects at most one factor of a rotation product for derivation, which is all
// the product rule needs. kUnderived matches none.
FloatMat Rotation(const Model& model, Axis axis, int angle, int derivedBy) {
  return Rotation(axis, model.parameters[angle], derivedBy == angle);
}

// Yaw acts first, then roll. Main has no pitch, because turning both cameras about the baseline
// leaves the fundamental matrix unchanged; only the relative pitch, held by aux, can be measured.
FloatMat FloatMat_RotYZ(const Model& model, int derivedBy) {
  return Mat3_Multiply(Rotation(model, Axis::kZ, kMainRoll, derivedBy), Rotation(model, Axis::kY, kMainYaw, derivedBy));
}

FloatMat FloatMat_RotXYZ(const Model& model, int derivedBy) {
  return Mat3_Multiply(
      Mat3_Multiply(Rotation(model, Axis::kZ, kAuxRoll, derivedBy), Rotation(model, Axis::kY, kAuxYaw, derivedBy)),
      Rotation(model, Axis::kX, kAuxPitch, derivedBy));
}

struct Intrinsics {
  float focal;
  float centreX;
  float centreY;

  FloatMat matrix() const { return {focal, 0, centreX, 0, focal, centreY, 0, 0, 1}; }
  FloatMat inverse() const { return {1 / focal, 0, -centreX / focal, 0, 1 / focal, -centreY / focal, 0, 0, 1}; }

  // Apart from the constant last entry, every nonzero entry contains 1 / focal, which is
  // proportional to 3^-a. Its derivative by a is -ln 3 times itself.
  FloatMat inverseByFocalExponent() const {
    FloatMat derivative = inverse();
    for (float& entry : derivative) entry *= -kLn3;
    derivative[8] = 0;
    return derivative;
  }
};

int AuxFocalParameter(const Model& model) { return model.parameterCount > kAuxFocal ? kAuxFocal : kMainFocal; }

float FocalLength(const Model& model, int parameter) {
  return std::pow(3.0f, model.parameters[parameter]) * static_cast<float>(model.image.width + model.image.height);
}

Intrinsics MainIntrinsics(const Model& model) {
  return {FocalLength(model, kMainFocal), model.image.width * 0.5f, model.image.height * 0.5f};
}

Intrinsics AuxIntrinsics(const Model& model) {
  return {FocalLength(model, AuxFocalParameter(model)), model.parameters[kAuxCentreX] * model.image.width * 0.5f,
          model.parameters[kAuxCentreY] * model.image.height * 0.5f};
}

/// R * K^-1, which turns main pixels into rectified rays, or its derivative by a parameter that it depends on.
FloatMat MainRays(const Model& model, int derivedBy = kUnderived) {
  const Intrinsics camera = MainIntrinsics(model);
  return Mat3_Multiply(FloatMat_RotYZ(model, derivedBy),
                       derivedBy == kMainFocal ? camera.inverseByFocalExponent() : camera.inverse());
}

/// The same for aux pixels.
FloatMat AuxRays(const Model& model, int derivedBy = kUnderived) {
  const Intrinsics camera = AuxIntrinsics(model);
  FloatMat inverse = camera.inverse();
  if (derivedBy == AuxFocalParameter(model)) inverse = camera.inverseByFocalExponent();
  // Only the entry -centreX / focal depends on this scale, and centreX is the scale times half the
  // width. The rotation stays underived here.
  if (derivedBy == kAuxCentreX) inverse = {0, 0, -0.5f * model.image.width / camera.focal, 0, 0, 0, 0, 0, 0};
  if (derivedBy == kAuxCentreY) inverse = {0, 0, 0, 0, 0, -0.5f * model.image.height / camera.focal, 0, 0, 0};
  return Mat3_Multiply(FloatMat_RotXYZ(model, derivedBy), inverse);
}

// The cross product of (1, 0, 0) with an aux ray q is (0, -qz, qy). Its product with a main ray p
// is zero exactly when py * qz = pz * qy, that is, when both rays meet the same row.
FloatMat Fundamental(const FloatMat& mainRays, const FloatMat& auxRays) {
  constexpr FloatMat kCrossWithBaseline = Mat3_CrossProduct<float>({1, 0, 0});
  return Mat3_Multiply(Mat3_Multiply(Mat3_Transpose(mainRays), kCrossWithBaseline), auxRays);
}

}  // namespace

Model StereoCameraModel_Start(Size image, int parameterCount, float focalLength) {
  // Inverts FocalLength and needs a positive focal length. For 640 x 480, 1120 pixels give 0 and
  // 3360 give 1.
  const float exponent = std::log(focalLength / static_cast<float>(image.width + image.height)) / kLn3;
  return {image, parameterCount, {0, 0, 0, 0, 0, exponent, exponent, 1, 1}};
}

FloatMat StereoCameraModel_Fundamental(const Model& model) { return Fundamental(MainRays(model), AuxRays(model)); }

FloatMat StereoCameraModel_FundamentalDerivative(const Model& model, int parameter) {
  const bool movesMain = parameter == kMainYaw || parameter == kMainRoll || parameter == kMainFocal;
  // In the six-parameter model kMainFocal moves both cameras, so the product rule adds two shares.
  // The ray functions return an underived matrix for a parameter foreign to them, so a side that
  // does not move must be skipped.
  const bool movesAux = !movesMain || parameter == AuxFocalParameter(model);
  FloatMat derivative = movesMain ? Fundamental(MainRays(model, parameter), AuxRays(model)) : FloatMat{};
  if (movesAux) {
    const FloatMat auxShare = Fundamental(MainRays(model), AuxRays(model, parameter));
    for (size_t i = 0; i < derivative.size(); ++i) derivative[i] += auxShare[i];
  }
  return derivative;
}

std::array<FloatMat, 2> RectRefine_Homographies(const Model& model) {
  const Intrinsics camera = MainIntrinsics(model);
  const auto mappedCentre = [&](const FloatMat& rays) {
    return FloatMat_MapPoint(Mat3_Multiply(camera.matrix(), rays), camera.centreX, camera.centreY);
  };
  // Turning both cameras about the baseline keeps their rows aligned, and brings the main centre to the middle row.
  const FloatMat tilt = Rotation(Axis::kX, std::atan2(mappedCentre(MainRays(model))[1] - camera.centreY, camera.focal));
  // Both views get the main focal length, the same tilt and the same centreY, which keeps their
  // rows equal; only the column offset differs between them.
  const auto recentred = [&](const FloatMat& rays) {
    const FloatMat tilted = Mat3_Multiply(tilt, rays);
    // Brings the image centre back to its column. If it lands at 330 in a width of 640, the new
    // offset is 310, and 330 - 320 + 310 = 320.
    const Intrinsics shifted{camera.focal, model.image.width - mappedCentre(tilted)[0], camera.centreY};
    return Mat3_Multiply(shifted.matrix(), tilted);
  };
  return {recentred(MainRays(model)), recentred(AuxRays(model))};
}

}  // namespace zeph
