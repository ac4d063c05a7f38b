// How each kind of model is fed, and what it keeps for its next call.
#pragma once

#include "detect/segment/net/net_pass.h"

namespace zeph {

/// Fills `scores`, or its first plane for a kind that gives opacity. PERR_INVALID_ARG for a kind without a step, or one
/// that lacks its regions; PERR_NO_MEMORY; the back end's code.
Result SegNet_RunStep(SegNetCtx& net, SegModelKind kind, ConstView<Pixel3> image, const SegPlanes& scores);

}  // namespace zeph
