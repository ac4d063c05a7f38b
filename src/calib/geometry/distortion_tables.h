// Lens distortion from a measured DistortionProfile instead of the calibration's coefficients.
#pragma once

#include "base/owners.h"
#include "base/task_pool.h"
#include "calib/geometry/solve.h"

namespace zeph {

/// Entry i is the radial factor at a squared distance of i << kFactorTableShift pixels from the principal point.
using FactorTable = Buffer<float>;
inline constexpr int kFactorTableShift = 10;

/// The profile that the radial coefficients give an image of this size.
DistortionProfile Rectify_BuildDistortionProfile(Size image, float focalLength, const LensDistortion& distortion);

/// The greatest squared distance from the principal point that the outline of a rectified grid reaches in the source
/// image, with some room to spare. Saturates.
int Rectify_MaxCornerRadius2(const Mat3F& pixelToRay, Size grid, float fx, float fy);

/// Makes entries 0 to `lastIndex`. The principal point's distance from the origin stands in for the half diagonal;
/// from 1.2 times that on, the factor is 1.
Result Rectify_BuildFactorTable(TaskPool* pool, const DistortionProfile& profile, int lastIndex,
                                CameraPixel principalPoint, FactorTable& factors);

struct GivenProfiles {
  DistortionProfile main, aux;
  bool copyMode;  ///< take them as they are; otherwise only their rims, blended into the coefficients' own profiles
};

struct RectifyTables {
  RectifySolution solution;
  FactorTable main, aux;
};

/// Rectify_SolvePair, and a table for each camera that covers its grid.
Result Rectify_SolvePairTables(TaskPool* pool, const RectifyCalibRecord& record, const RectifySizes& sizes,
                               RectifyMethod method, const GivenProfiles& given, RectifyTables& tables);

/// The table for a summary's scaled main camera, whose image has the working size.
Result Rectify_BuildScaledMainTable(TaskPool* pool, const RectifiedCamera& scaledMain, Size workingSize, Size grid,
                                    const GivenProfiles& given, FactorTable& factors);

}  // namespace zeph
