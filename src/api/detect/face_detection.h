// The handle's side of the face detector.
#pragma once

#include "api/session.h"
#include "engine/context/box_list.h"

namespace zeph {

Result InitFaceDetection(VozirevSession& session);
void UnInitFaceDetection(VozirevSession& session);

/// Points `param` at the faces found, with orientation codes 1 to 4; after a failure there are none. PERR_UNSUPPORTED
/// without a detector, else the detector's codes.
Result DoFaceDetection(VozirevSession& session, const PlaneImage& image, DisparityParam& param);

}  // namespace zeph
