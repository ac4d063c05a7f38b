#include "calib/geometry/solve.h"

#include <numbers>
#include <tuple>

#include "base/numeric.h"
#include "calib/geometry/rotation.h"

namespace zeph {
namespace {

constexpr float kNegligibleTranslation = 0.05f;  // in the calibration's unit of length
constexpr double kCanvasSlack = 1.03;

/// A roll alone keeps the canvas's shorter side within the working image's diagonal; the rest is room for tilt.
constexpr double kMaxCanvasDiagonals = 2;

/// Clockwise from the top left.
using Corners = std::array<CameraPixel, 4>;

struct PairRotations {
  Mat3F main, aux;
  bool baselineAlongY;
};

void CentreImage(CameraIntrinsics& intrinsics, Size calibrated, Size image) {
  intrinsics.cx -= static_cast<float>(int64_t{calibrated.width} - image.width) * 0.5f;
  intrinsics.cy -= static_cast<float>(int64_t{calibrated.height} - image.height) * 0.5f;
}

/// A record that still knows its calibration sizes was not adjusted to a crop: the images are then taken as one.
void CentreImages(RectifyCalibRecord& record, const RectifySizes& sizes) {
  const Size mainCalibrated = Rectify_UnfoldCalibrationSize(record.main.distortion);
  const Size auxCalibrated = Rectify_UnfoldCalibrationSize(record.aux.distortion);
  if (mainCalibrated.width == 0) return;
  CentreImage(record.main.intrinsics, mainCalibrated, sizes.main);
  CentreImage(record.aux.intrinsics, auxCalibrated, sizes.aux);
}

PairRotations TurnAuxOnly(const RectifyCalibRecord& record) {
  return {Mat3_Identity(), Rectify_RotVecToMat(Vec3_ScaleAdd(record.rotation, -1.f)), false};
}

/// The shortest turn that makes `from` parallel to `to`; none when it is so already, or is zero.
Mat3F RotationOnto(const Vec3F& from, const Vec3F& to) {
  const Vec3F axis = Vec3_Cross(from, to);
  const float axisLength = Vec3_Length(axis);
  if (axisLength == 0) return Mat3_Identity();
  return Rectify_RotVecToMat(Vec3_ScaleAdd(Vec3_Normalize(axis), std::atan2(axisLength, Vec3_Dot(from, to))));
}

/// Each camera makes half of the turn between them, then both turn until the baseline lies along its nearest axis.
PairRotations SplitRotation(const RectifyCalibRecord& record) {
  Vec3F translation = record.translation;
  for (float& component : translation) {
    if (std::abs(component) <= kNegligibleTranslation) component = 0;
  }
  const Mat3F half = Rectify_RotVecToMat(Vec3_ScaleAdd(record.rotation, -0.5f));
  const Vec3F baseline = Mat3_MulVec(half, translation);
  const int axis = std::abs(baseline[0]) > std::abs(baseline[1]) ? 0 : 1;
  Vec3F direction{};
  direction[axis] = baseline[axis] < 0 ? -1 : 1;
  const Mat3F common = RotationOnto(baseline, direction);
  return {Mat3_Multiply(common, Mat3_Transpose(half)), Mat3_Multiply(common, half), axis == 1};
}

/// Where an image's corners appear, relative to the principal point, to an undistorted camera that is turned.
Corners TurnedCorners(const CameraModel& camera, Size image, const Mat3F& rotation) {
  const auto right = static_cast<float>(image.width - 1), bottom = static_cast<float>(image.height - 1);
  const std::array rays{Camera_Undistort(camera, {0, 0}), Camera_Undistort(camera, {right, 0}),
                        Camera_Undistort(camera, {right, bottom}), Camera_Undistort(camera, {0, bottom})};
  const CameraModel ideal{.intrinsics = {camera.intrinsics.fx, camera.intrinsics.fy, 0, 0}};
  Corners corners;
  Rectify_ProjectPoints(rays, Rectify_MatToRotVec(rotation), {}, ideal, corners.data());
  return corners;
}

CameraPixel CentreOf(Size image) {
  return {static_cast<float>(image.width - 1) / 2, static_cast<float>(image.height - 1) / 2};
}

CameraIntrinsics RectifiedMain(const CameraModel& main, const Mat3F& rotation, const RectifySizes& sizes,
                               RectifyMethod method, float scale) {
  const CameraIntrinsics scaled = Camera_Scaled(main.intrinsics, scale);
  if (method == RectifyMethod::kTurnAux) return scaled;
  if (method == RectifyMethod::kDiagonal) {
    const CameraPixel centre = CentreOf(sizes.auxGrid);
    return {scaled.fx, scaled.fy, centre.x, centre.y};
  }
  CameraPixel centre = CentreOf(sizes.main);
  for (const CameraPixel& corner : TurnedCorners(main, sizes.main, rotation)) {
    centre = {centre.x - corner.x / 4, centre.y - corner.y / 4};
  }
  return {scaled.fx, scaled.fy, scale * centre.x, scale * centre.y};
}

/// The canvas's side that holds `extent`, and the other one in the proportion of `other` to `side`.
std::pair<int, int> CanvasSides(float extent, int side, int other) {
  const int fitted = SaturateCast<int>(extent * kCanvasSlack) & ~3;
  return {fitted, SaturateCast<int>(int64_t{fitted} * other / side) & ~3};
}

}  // namespace

RectifySolution Rectify_SolvePair(RectifyCalibRecord record, const RectifySizes& sizes, RectifyMethod method) {
  CentreImages(record, sizes);
  const PairRotations rotations = method == RectifyMethod::kTurnAux ? TurnAuxOnly(record) : SplitRotation(record);
  const float scale = static_cast<float>(sizes.output.width) / static_cast<float>(sizes.main.width);

  const CameraIntrinsics rectified = RectifiedMain(record.main, rotations.main, sizes, method, scale);
  const RectifiedCamera main{record.main.intrinsics, record.main.distortion, rotations.main, rectified};
  RectifiedCamera aux{record.aux.intrinsics, record.aux.distortion, rotations.aux, rectified};
  if (method != RectifyMethod::kDiagonal) {
    aux.rectified.cx += static_cast<float>((sizes.auxGrid.width - sizes.output.width) / 2);
    aux.rectified.cy += static_cast<float>((sizes.auxGrid.height - sizes.output.height) / 2);
  }

  RectifiedCamera scaledMain = main;
  scaledMain.source = Camera_Scaled(main.source, scale);
  const float rollDegrees = std::atan2(main.rotation[3], main.rotation[0]) * (180 / std::numbers::pi_v<float>);
  return {main, aux, {scaledMain, rollDegrees, rotations.baselineAlongY}};
}

Result Rectify_ComputeDiagonalCanvas(RectifyCalibRecord record, Size workingSize, Size& canvas) {
  // A kept oddity: the working size's corners meet the full-size intrinsics. That is exact for a pure roll; under
  // strong distortion the canvas cuts the tips of the turned image.
  Rectify_UnfoldCalibrationSize(record.main.distortion);
  const auto [topLeft, topRight, bottomRight, bottomLeft] =
      TurnedCorners(record.main, workingSize, SplitRotation(record).main);
  const float across = std::max(topRight.x - bottomLeft.x, bottomRight.x - topLeft.x);
  const float down = std::max(bottomLeft.y - topRight.y, bottomRight.y - topLeft.y);

  const auto [width, height] = workingSize;
  if (across <= down * static_cast<float>(width) / static_cast<float>(height)) {
    std::tie(canvas.height, canvas.width) = CanvasSides(down, height, width);
  } else {
    std::tie(canvas.width, canvas.height) = CanvasSides(across, width, height);
  }
  const int shorterSide = std::min(canvas.width, canvas.height);
  if (shorterSide <= 0 || shorterSide > kMaxCanvasDiagonals * std::hypot(width, height)) return PERR_BAD_STATE;
  return POK;
}

}  // namespace zeph
