// The masks that the effects and the low-light enhancer take from the renderer.
#include "bokeh/levels/level_maps.h"
#include "bokeh/setup.h"
#include "engine/drivers/blur_amount.h"
#include "engine/drivers/refocus.h"
#include "engine/drivers/refocus_map.h"

namespace zeph {
namespace {

/// Plane 0 as 8-bit samples; empty when the descriptor is damaged.
View<uint8_t> SamplesOf(const PlaneImage* mask) {
  // A pitch below the width would make rows overlap. Callers notice the empty view through
  // samples.empty() and refuse it.
  if (!mask || mask->i32Pitch[0] < mask->i32Width) return {};
  return {mask->pPlane[0], mask->i32Width, mask->i32Height, mask->i32Pitch[0]};
}

// Works in a renderer of its own, so the engine's pVozirevCtx is not touched. The level index map
// comes first, because the focus level is read from it rather than from the disparities.
Result BuildLowLightMask(const EngineContext& engine, ConstView<uint8_t> map, Point focus, View<uint8_t> mask) {
  VozirevContext renderer;
  Vozirev_InitContext(renderer, engine.pPoolBands.get());
  renderer.fBlurGamma = engine.fBlurGamma;
  renderer.i32BlurGain = engine.i32BlurGain;
  RETURN_IF_FAILED(Vozirev_BuildLevelIndexMap(renderer, map, engine.i32MapScale));
  // Where the mask is not the map's size, samples that the builder does not reach read 0.
  if (!SameSize(mask, map)) View_Fill(mask, 0);
  Vozirev_BuildLowLightMask(renderer, mask, VLMZPH_FocusMedian(renderer.levelIndexMap, focus));
  return POK;
}

}  // namespace

Result VLMZPH_GetDepthMaskAfterVozirev(const EngineContext* engine, const PlaneImage* mask) {
  const View<uint8_t> samples = SamplesOf(mask);
  if (!engine || !engine->pVozirevCtx || samples.empty()) return PERR_INVALID_ARG;
  const VozirevContext& renderer = *engine->pVozirevCtx;
  if (!SameSize(samples, renderer.levelMap)) return PERR_INVALID_ARG;
  // With fMinBlurLow 4 and fMinBlurHigh 8, an amount of 3 is refused, 6 is refused only when the
  // edge mask is empty, and 9 passes.
  if (engine->fBlurAmount <= engine->fMinBlurHigh &&
      (engine->fBlurAmount <= engine->fMinBlurLow || Vozirev_IsEdgeMaskEmpty(renderer))) {
    return PERR_NO_REFOCUS;
  }
  View_Copy(renderer.levelMap, samples);
  return POK;
}

Result VLMZPH_GetDepthMaskSizeAfterVozirev(const EngineContext* engine, int32_t* width, int32_t* height) {
  if (!engine || !engine->pVozirevCtx || !width || !height) return PERR_INVALID_ARG;
  *width = engine->pVozirevCtx->levelMap.width;
  *height = engine->pVozirevCtx->levelMap.height;
  return POK;
}

// Threshold and failures share the one return value: -1 for a null engine, PERR_INVALID_ARG for
// one without a renderer.
int32_t VLMZPH_GetDepthMaskThresholdAfterVozirev(const EngineContext* engine) {
  if (!engine) return -1;
  if (!engine->pVozirevCtx) return PERR_INVALID_ARG;
  return Vozirev_GetDepthMaskThreshold(*engine->pVozirevCtx);
}

Result VLMZPH_GetDepthMaskForLLS(EngineContext* engine, const uint8_t* record, int32_t recordSize,
                                 const PlaneImage* src, const VozirevParam* param, const PlaneImage* mask) {
  const View<uint8_t> samples = SamplesOf(mask);
  if (!engine || !src || !param || samples.empty() || src->i32Width < 1 || src->i32Height < 1) return PERR_INVALID_ARG;
  RETURN_IF_FAILED(RefocusMap_CheckSource(*engine, record, recordSize));
  ImageMat map;
  RETURN_IF_FAILED(RefocusMap_Load(*engine, record, recordSize, map));
  // With no depth to tell apart, the mask is zeroed and the call succeeds, even for a mask smaller
  // than the map, since the size test comes later.
  if (map.empty() || RefocusMap_IsFlat(RefocusMap_Range(map))) {
    View_Fill(samples, 0);
    return POK;
  }
  // A larger mask is accepted; a smaller one could not hold the map.
  if (samples.width < map.i32Cols || samples.height < map.i32Rows) return PERR_BAD_STATE;
  // The caller's focus is in source pixels and has to be moved onto the map.
  const Point focus = VLMZPH_FocusInMap(param->ptFocus, PlaneImage_Size(*src), map.size());
  return BuildLowLightMask(*engine, map.view(), focus, samples);
}

}  // namespace zeph
