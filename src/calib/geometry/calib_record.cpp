/*
 * Converts stored stereo parameters to and from the record the rectification works on, fits that
 * record to the delivered images, and sizes a box for a tilted image. A new record's p1 and p2
 * still carry the calibration sizes, which Rectify_AdjustCalibForCrop takes out. That step belongs
 * once to each record: a second run would find no sizes, yet scale the intrinsics and add the
 * extra angles again.
 */
#include "calib/geometry/calib_record.h"

#include <algorithm>

#include "calib/codec/folded_size.h"
#include "calib/geometry/rotation.h"

namespace zeph {
namespace {

/// This pi is off in its last digits, and stays so.
constexpr double kRadiansPerDegree = 3.141592647 / 180;
constexpr double kNegligibleDegrees = 1e-7;

CameraModel CameraFromValues(const std::array<float, 4>& camera, const std::array<float, 8>& lens) {
  // The stored order puts p1 and p2 between k2 and k3, while LensDistortion ends with them.
  // ValuesOf undoes this reordering, so the two must change together.
  const auto [k1, k2, p1, p2, k3, k4, k5, k6] = lens;
  return {{camera[0], camera[1], camera[2], camera[3]}, 0, {k1, k2, k3, k4, k5, k6, p1, p2}};
}

std::array<float, 4> ValuesOf(const CameraIntrinsics& k) { return {k.fx, k.fy, k.cx, k.cy}; }
std::array<float, 8> ValuesOf(const LensDistortion& d) { return {d.k1, d.k2, d.p1, d.p2, d.k3, d.k4, d.k5, d.k6}; }

Vec3F ToRadians(const Vec3F& degrees) {
  const auto convert = [](float angle) { return static_cast<float>(angle * kRadiansPerDegree); };
  return {convert(degrees[0]), convert(degrees[1]), convert(degrees[2])};
}

void CropAndScale(CameraIntrinsics& intrinsics, Size calibrated, Size crop, float scale) {
  // The crop is measured in calibration pixels, so it comes before the scaling. With 4000 columns
  // calibrated, 3000 kept and a scale of 0.5, a cx of 2010 becomes 1510, then 755.
  intrinsics.cx -= static_cast<float>((int64_t{calibrated.width} - crop.width) / 2);
  intrinsics.cy -= static_cast<float>((int64_t{calibrated.height} - crop.height) / 2);
  intrinsics = Camera_Scaled(intrinsics, scale);
}

}  // namespace

RectifyCalibRecord RectifyCalibRecord_FromParams(const StereoCalibParams& params) {
  return {.main = CameraFromValues(params.CameraL, params.KL),
          .aux = CameraFromValues(params.CameraR, params.KR),
          .rotation = params.Tilt,
          .extraAngles = {},
          .translation = params.Shift};
}

StereoCalibParams RectifyCalibRecord_ToParams(const RectifyCalibRecord& record) {
  return {.Tilt = record.rotation,
          .Shift = record.translation,
          .KL = ValuesOf(record.main.distortion),
          .KR = ValuesOf(record.aux.distortion),
          .CameraL = ValuesOf(record.main.intrinsics),
          .CameraR = ValuesOf(record.aux.intrinsics)};
}

Size Rectify_UnfoldCalibrationSize(LensDistortion& distortion) {
  // Both sides must be read before p1 and p2 are overwritten. A p1 of 400000.03125 gives a side of
  // 4000 and leaves 0.03125.
  const Size size{CalibValue_Side(distortion.p1), CalibValue_Side(distortion.p2)};
  distortion.p1 = CalibValue_Coefficient(distortion.p1);
  distortion.p2 = CalibValue_Coefficient(distortion.p2);
  return size;
}

void Rectify_AdjustCalibForCrop(RectifyCalibRecord& record, const CaliTransRecord& transform) {
  const Size mainCrop{transform.i32MainWidth_CropNoScale, transform.i32MainHeight_CropNoScale};
  const Size auxCrop{transform.i32AuxWidth_CropNoScale, transform.i32AuxHeight_CropNoScale};
  const Size mainCalibrated = Rectify_UnfoldCalibrationSize(record.main.distortion);
  const Size auxCalibrated = Rectify_UnfoldCalibrationSize(record.aux.distortion);
  // The main width alone decides for both cameras. When it is 0, each crop stands in for its
  // calibrated size, so the principal points do not shift and only the scale applies.
  const bool sizesKnown = mainCalibrated.width != 0;
  CropAndScale(record.main.intrinsics, sizesKnown ? mainCalibrated : mainCrop, mainCrop, transform.fMainScale);
  CropAndScale(record.aux.intrinsics, sizesKnown ? auxCalibrated : auxCrop, auxCrop, transform.fAuxScale);

  const auto isNegligible = [](float degrees) { return std::abs(degrees) <= kNegligibleDegrees; };
  if (std::all_of(transform.afExtra.begin(), transform.afExtra.end(), isNegligible)) return;
  for (int axis = 0; axis < 3; ++axis) record.extraAngles[axis] += transform.afExtra[axis];
  record.rotation = Rectify_MatToRotVec(Rotation_FromEulerXyzTransposed(ToRadians(record.extraAngles)));
}

PaddedBox Rectify_RotateCropBox(Size image, float focalLength, float degrees) {
  const auto halfWidth = static_cast<float>(image.width / 2), halfHeight = static_cast<float>(image.height / 2);
  const Vec3F corner = Mat3_MulVec(Rectify_RotVecToMat(ToRadians({degrees, -degrees, 0})),
                                   {-halfWidth / focalLength, -halfHeight / focalLength, 1});
  // An unturned corner projects to -half, so the sum is how far the turned one moved past the
  // edge, about 0 without a tilt. Adding 1 and clearing the lowest bit makes it even: 7.2 gives 8,
  // 6.9 gives 6.
  const auto padding = [&](float along, float half) {
    return SaturateCast<int>(std::abs(focalLength * along / corner[2] + half) + 1) & ~1;
  };
  const Point offset{padding(corner[0], halfWidth), padding(corner[1], halfHeight)};
  return {
      {SaturateCast<int>(image.width + int64_t{2} * offset.x), SaturateCast<int>(image.height + int64_t{2} * offset.y)},
      offset};
}

}  // namespace zeph
