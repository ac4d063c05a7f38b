// The calibration as the rectification takes it, and its adjustment to the images that the cameras deliver.
#pragma once

#include "calib/geometry/camera_model.h"
#include "engine/context/calibration_state.h"

namespace zeph {

/// Until Rectify_AdjustCalibForCrop has run, each camera's p1 and p2 also carry its calibration size (folded_size.h).
struct RectifyCalibRecord {
  CameraModel main, aux;
  Vec3F rotation;     ///< X_aux = R(rotation) X_main + translation
  Vec3F extraAngles;  ///< degrees
  Vec3F translation;
};

RectifyCalibRecord RectifyCalibRecord_FromParams(const StereoCalibParams& params);
StereoCalibParams RectifyCalibRecord_ToParams(const RectifyCalibRecord& record);

/// Takes the calibration size out of p1 and p2. A width of 0 means that none was recorded.
Size Rectify_UnfoldCalibrationSize(LensDistortion& distortion);

/// Moves the principal points into the centred crops and scales the intrinsics to the delivered images.
void Rectify_AdjustCalibForCrop(RectifyCalibRecord& record, const CaliTransRecord& transform);

struct PaddedBox {
  Size size;
  Point offset;  ///< of the image within it; even
};

/// The box that still holds an image after the camera has tilted by `degrees` about both its x and its y axis.
PaddedBox Rectify_RotateCropBox(Size image, float focalLength, float degrees);

}  // namespace zeph
