// Which frames and outputs an enhancement run accepts.
#pragma once

#include "lowlight/common/context.h"

namespace zeph {

/// Frames with a side below this are passed through.
inline constexpr int kLowLightMinSide = 100;

/// The list holds 1 to 12 frames with pixels (else PERR_INVALID_ARG), and `output` is none of them (PERR_UNSUPPORTED).
Result LowLight_CheckFrameList(const LowLightFrameList& frames, const PlaneImage& output);

/// Whether `output` is a whole image of the size of `frame`, in a format that such frames may be written as.
bool LowLight_FitsOutput(const PlaneImage& frame, const PlaneImage& output);

/// Whether a checked list holds at least two frames, of one format and size, that suit it and `output`.
bool LowLight_IsBurst(const LowLightFrameList& frames, const PlaneImage& output);

}  // namespace zeph
