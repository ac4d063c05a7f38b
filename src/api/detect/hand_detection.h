// The handle's side of the hand detector.
#pragma once

#include "api/session.h"
#include "engine/context/box_list.h"

namespace zeph {

/// The detector's codes. A handle works without the detector, and then finds no hands.
Result InitHandDetection(VozirevSession& session);
Result UnInitHandDetection(VozirevSession& session);

/// Looks for hands the way up that the first face is. If there are any, `param` then points at the handle's copies.
void DoHandDetection(VozirevSession& session, const PlaneImage& image, DisparityParam& param);

}  // namespace zeph
