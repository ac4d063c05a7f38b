// The refocus driver, and the depth masks that the renderer makes for others.
//
// `record` is a DisparityMapRecord. Only a refocus-only engine reads it, and only while it has no map: it keeps the
// first map, like the renderer's work image, until VLMZPH_Reset. A null pointer or a damaged image descriptor gives
// PERR_INVALID_ARG; a missing map or a damaged record PERR_BAD_STATE.
#pragma once

#include "engine/context/engine_context.h"

namespace zeph {

/// Renders `src` into `dst`. Unless it renders, or refuses its arguments, `dst` receives the source: with POK for an
/// intensity that comes to nothing, with PERR_NO_REFOCUS for a flat or shallow scene, and after any failure of the
/// renderer. Where the source cannot be put there, the code of VLMZPH_CopySourceToDest replaces those first two.
Result VLMZPH_DoVozirev(EngineContext* engine, const uint8_t* record, int32_t recordSize, const PlaneImage* src,
                        const VozirevParam* param, const PlaneImage* dst);

/// Copies or converts between valid images of one size: any format to itself, every pair that renders, and BGR24 to
/// YUYV. Otherwise PERR_UNSUPPORTED; that and PERR_NO_MEMORY write nothing.
Result VLMZPH_CopySourceToDest(const EngineContext& engine, const PlaneImage& src, const PlaneImage& dst);

/// Copies the blur levels of the last refocus into plane 0 of a mask of their size. PERR_INVALID_ARG without a
/// renderer; PERR_NO_REFOCUS when that scene was too shallow for one.
Result VLMZPH_GetDepthMaskAfterVozirev(const EngineContext* engine, const PlaneImage* mask);
Result VLMZPH_GetDepthMaskSizeAfterVozirev(const EngineContext* engine, int32_t* width, int32_t* height);

/// Not a result code: levels above it are blurred. But -1 for a null engine, and 2 without a renderer.
int32_t VLMZPH_GetDepthMaskThresholdAfterVozirev(const EngineContext* engine);

/// Fills plane 0 of `mask` with 0 at the focal plane and more the further a pixel lies from it; all 0 for a flat or
/// empty map. Of `src` only the size is read. PERR_BAD_STATE for a mask smaller than the map. It leaves the renderer
/// and the engine's map alone.
Result VLMZPH_GetDepthMaskForLLS(EngineContext* engine, const uint8_t* record, int32_t recordSize,
                                 const PlaneImage* src, const VozirevParam* param, const PlaneImage* mask);

}  // namespace zeph
