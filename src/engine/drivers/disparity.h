// The disparity drivers: from a pair of camera frames to the engine's DisparityMapState.
//
// The frames are both NV21 or both NV12; a pitch of 0 means packed rows. A null engine or `param` gives
// PERR_INVALID_ARG and a refocus-only engine PERR_BAD_STATE, and these change nothing. After any other failure
// (PERR_INVALID_ARG for the frames or the field of view, or a stage's code) the engine holds a map of zeros, marked
// ready, without faces or mask.
#pragma once

#include "engine/context/box_list.h"
#include "engine/context/engine_context.h"

namespace zeph {

constexpr bool DispDriver_IsRightAngle(int32_t degree) {
  return degree == 0 || degree == 90 || degree == 180 || degree == 270;
}

/// For the four right angles; another degree gives PERR_INVALID_ARG and changes nothing. Without a calibration the
/// frames count as nearly rectified. It logs its stages, and ends with PERR_TIME_EXCEEDED when the budget is spent.
Result VLMZPH_CalcDisparityMap(EngineContext* engine, const PlaneImage* main, const PlaneImage* aux,
                               const DisparityParam* param);

/// For a slanting baseline. It needs a calibration, has no budget, and leaves no portrait mask.
Result VLMZPH_CalcDisparityMap_Diagonal(EngineContext* engine, const PlaneImage* main, const PlaneImage* aux,
                                        const DisparityParam* param);

}  // namespace zeph
