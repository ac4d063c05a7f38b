// Filling all the maps of a CalibrationState, which the caller has allocated, with the distortion that its switches ask
// for. The builders give PERR_NO_MEMORY, or PERR_BAD_STATE when the distortion switch is on without stored profiles.
#pragma once

#include "calib/geometry/solve.h"

namespace zeph {

/// For the right angles. The aux maps have the size `sizes.auxGrid`, with the main view in their middle.
Result Rectify_BuildMapsPadded(CalibrationState& state, const RectifySizes& sizes, const RectifyCalibRecord& record);

inline Result Rectify_BuildMaps(CalibrationState& state, Size main, Size aux, Size workingSize,
                                const RectifyCalibRecord& record) {
  return Rectify_BuildMapsPadded(state, {main, aux, workingSize, workingSize}, record);
}

/// All maps and both masks have the size of the canvas, `sizes.auxGrid`. Sets i32DiagBaseDegree to the right angle that
/// the rectification turns `degree` into; PERR_BAD_STATE when the calibrated baseline does not lie that way.
Result Rectify_BuildMapsDiagonal(CalibrationState& state, const RectifySizes& sizes, const RectifyCalibRecord& record,
                                 int degree);

}  // namespace zeph
