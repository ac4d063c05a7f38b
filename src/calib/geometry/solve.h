// The rectification solve: for each camera of a pair, the virtual camera whose picture is the rectified image.
#pragma once

#include "base/result.h"
#include "calib/geometry/calib_record.h"

namespace zeph {

enum class RectifyMethod {
  kSplitRotation,  ///< both cameras turn until the baseline lies along an axis; the main image stays centred
  kTurnAux,        ///< only the aux camera turns, parallel to the main one; the baseline is taken on trust
  kDiagonal,       ///< as kSplitRotation, onto the middle of a canvas
};

struct RectifySizes {
  Size main, aux;  ///< the input images
  Size output;     ///< the working size, which sets the scale
  Size auxGrid;    ///< the padded size, or the diagonal canvas, which the main camera then shares
};

struct RectifiedCamera {
  CameraIntrinsics source;
  LensDistortion distortion;
  Mat3F rotation;  ///< from the real camera's frame to the virtual one's
  CameraIntrinsics rectified;

  /// Takes a rectified pixel (x, y, 1) to a ray of the real camera.
  Mat3F pixelToRay() const { return Mat3_Invert(Mat3_Multiply(Camera_Matrix(rectified), rotation)); }
};

struct RectifySummary {
  RectifiedCamera scaledMain;  ///< the main camera, as if its image had been resized to the working size
  float rollDegrees;           ///< how far the main camera turned about its axis
  bool baselineAlongY;
};

struct RectifySolution {
  RectifiedCamera main, aux;
  RectifySummary summary;
};

RectifySolution Rectify_SolvePair(RectifyCalibRecord record, const RectifySizes& sizes, RectifyMethod method);

/// The canvas that holds the turned main image at the working size: of that aspect ratio, in multiples of 4.
/// PERR_BAD_STATE for a calibration so wild that the canvas is empty, or many times the working size.
Result Rectify_ComputeDiagonalCanvas(RectifyCalibRecord record, Size workingSize, Size& canvas);

}  // namespace zeph
