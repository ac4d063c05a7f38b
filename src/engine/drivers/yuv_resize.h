#pragma once

#include "engine/context/engine_context.h"

namespace zeph {

/// Resizes NV21 or NV12 into an image of the same format (else PERR_UNSUPPORTED) that shares no pixels with it: the
/// luma cubically, the chroma bilinearly. PERR_INVALID_ARG for a null pointer or a damaged descriptor. When the luma
/// fails, for a side below 5 (PERR_INVALID_ARG) or for memory, the chroma is still written.
Result VLMZPH_ResizeYUV420SP(const EngineContext* engine, const PlaneImage* src, const PlaneImage* dst);

}  // namespace zeph
