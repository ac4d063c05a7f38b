// The calibration of the camera pair, and the rectification maps built from it.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "base/owners.h"
#include "base/spans.h"

namespace zeph {

/// 30 floats. L is the main camera and R the auxiliary one; a point moves between them as X_aux = R X_main + Shift.
struct StereoCalibParams {
  std::array<float, 3> Tilt;  ///< the rotation vector of R, in radians
  std::array<float, 3> Shift;
  std::array<float, 8> KL;  ///< k1, k2, p1 + 100 x calibration width, p2 + 100 x calibration height, k3, k4, k5, k6
  std::array<float, 8> KR;
  std::array<float, 4> CameraL;  ///< fx, fy, cx, cy in pixels
  std::array<float, 4> CameraR;

  bool operator==(const StereoCalibParams&) const = default;
};
static_assert(sizeof(StereoCalibParams) == 30 * sizeof(float));

/// Radial distortion in percent at 0, 0.1, ... 1 times the image's half diagonal.
using DistortionProfile = std::array<float, 11>;

/// How the delivered images relate to the calibrated sensor frames.
struct CaliTransRecord {
  int32_t i32Kind = 0;
  int32_t i32MainWidth_CropNoScale = 0;
  int32_t i32MainHeight_CropNoScale = 0;
  float fMainScale = 0;  ///< delivered width over crop width
  int32_t i32AuxWidth_CropNoScale = 0;
  int32_t i32AuxHeight_CropNoScale = 0;
  float fAuxScale = 0;
  std::array<float, 3> afExtra{};  ///< Euler angles in degrees; unless all are 0, they replace the calibrated rotation
};

/// What a set of maps depends on, beside the calibration.
struct CaptureGeometry {
  Size mainSize;
  Size auxSize;
  std::optional<int32_t> diagonalDegree;  ///< none for the right angles, which all share their maps

  bool operator==(const CaptureGeometry&) const = default;
};

struct CalibrationState {
  std::optional<StereoCalibParams> pCaliData;      ///< as given
  std::optional<StereoCalibParams> pCaliDataWork;  ///< adjusted to the crop
  std::optional<CaliTransRecord> pCaliTrans;
  std::optional<DistortionProfile> pDistCoefMain;
  std::optional<DistortionProfile> pDistCoefAux;
  int64_t bEnableDistortion = 0;
  int64_t bUseFullDistortion = 0;  ///< whether the two counts apply
  int32_t i32DistCoefNumMain = 9;  ///< profile entries that come from the calibration; the rest are the given ones
  int32_t i32DistCoefNumAux = 8;

  // The last set-up.
  bool bCaliDone = false;  ///< it succeeded, and the maps below are whole
  std::optional<CaptureGeometry> mapsGeometry;
  Size mapsDispSize;
  bool bDispSizeDerived = false;  ///< mapsDispSize came from the image size, not from the caller

  // For each pixel of the rectified grid, in sensor orientation, a position in:
  Plane<float> pRectMainMapX, pRectMainMapY;              ///< the main image
  Plane<float> pRectAuxMapX, pRectAuxMapY;                ///< the auxiliary image; these have the padded size
  Plane<float> pRectMainScaledMapX, pRectMainScaledMapY;  ///< the main image at the disparity size
  Plane<uint8_t> pRectMainMask, pRectAuxMask;             ///< diagonal only: 1 where that position is within the image
  Buffer<PixelSpan> pDiagMap2, pDiagMap3;  ///< the spans of the main mask's rows and columns, turned by the base degree
  int32_t i32DiagBaseDegree = 0;           ///< the baseline's direction on the diagonal canvas, a right angle
  int32_t i32PadX = 0, i32PadY = 0;        ///< the main view's offset within the padded auxiliary image
  int32_t i32PadWidth = 0, i32PadHeight = 0;
  int32_t i32RectWidth = 0, i32RectHeight = 0;

  // Nothing sets these three.
  int64_t bPadAux = 0;
  int32_t i32MainFilterMode = 0;
  int32_t i32AuxFilterMode = 0;
};

}  // namespace zeph
