// The look of a refocus: how the caller's settings and the facts of the capture become the renderer's settings.
#pragma once

#include "api/blob/disparity_blob.h"
#include "api/session.h"

namespace zeph {

/// The render variant in which the light spots take the caller's shape.
inline constexpr int32_t kArtBokehVariant = 4;

/// Configures the engine for one refocus of `source`, and rewrites the intensity in `param` to the engine's scale.
/// Without a blob the header is all zero.
void ZEPH_ApplyCaptureParam(VozirevSession& session, const DisparityBlobHeader& header, VozirevParam& param,
                            const PlaneImage& source);

}  // namespace zeph
