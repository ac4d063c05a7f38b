// The core engine's settings; engine_context.h tells what the fields mean. A null engine or a value outside its range
// gives PERR_INVALID_ARG and changes nothing.
#pragma once

#include "engine/context/engine_context.h"

namespace zeph {

/// For all engines of the process; null silences them.
Result VLMZPH_SetLogCallback(EngineContext* engine, EngineLogCallback callback);

Result VLMZPH_SetCheckTime(EngineContext* engine, int64_t enable, int64_t thresholdMs);

/// Create the portrait net and the hand net, with the codes of SegNet_Create. A net of the same model is kept.
Result VLMZPH_SetDeepPortraitSegmentationModel(EngineContext* engine, int32_t modelId, const SegModelLoader* loader);
Result VLMZPH_SetFaceSegmentationModel(EngineContext* engine, int32_t modelId, const SegModelLoader* loader);

Result VLMZPH_SetPortraitSegmentationParallelMode(EngineContext* engine, uint32_t mode);  ///< 0 to 2
Result VLMZPH_SetKeepSeg(EngineContext* engine, int64_t flag);
Result VLMZPH_SetIsHDRInput(EngineContext* engine, int32_t flag);
Result VLMZPH_SetLLSMode(EngineContext* engine, int64_t mode);
Result VLMZPH_SetDepthUsageState(EngineContext* engine, uint32_t state);  ///< 0 to 2
Result VLMZPH_SetVozirevMethod(EngineContext* engine, uint32_t method);   ///< 0 to 2
Result VLMZPH_SetVozirevEffectMode(EngineContext* engine, int32_t variant);
Result VLMZPH_SetArtBokehDegree(EngineContext* engine, uint32_t code);  ///< 0 to 3
Result VLMZPH_SetCapturePolicyFlag(EngineContext* engine, int32_t flag);
Result VLMZPH_SetZoomEffectFlag(EngineContext* engine, int32_t flag);
Result VLMZPH_SetHalfBlurFlag(EngineContext* engine, int64_t flag);
Result VLMZPH_SetBlurGamma(EngineContext* engine, float gamma);  ///< 1 to 2.5
Result VLMZPH_SetShineMode(EngineContext* engine, int32_t mode);
Result VLMZPH_SetBlurGain(EngineContext* engine, int32_t gain);             ///< 1 to 16
Result VLMZPH_SetBlurCapLevel(EngineContext* engine, int32_t cap);          ///< 1 to 10
Result VLMZPH_SetMaxBlurLevel(EngineContext* engine, int32_t level);        ///< 100 to 600
Result VLMZPH_SetFallbackBlurLevel(EngineContext* engine, uint32_t level);  ///< 0 to 100
Result VLMZPH_SetColorSpotable(EngineContext* engine, int64_t flag);
Result VLMZPH_SetNoiseMode(EngineContext* engine, int32_t mode);

/// `a` up to 400, `b` up to 3.
Result VLMZPH_SetRenderTuneParam(EngineContext* engine, uint32_t a, uint32_t b);

/// A negative value keeps the old one; `a` is limited to 5 and `b` to 255.
Result VLMZPH_SetSpotParam(EngineContext* engine, int32_t a, int32_t b);

/// Up to 30, 100 and 5.
Result VLMZPH_SetArtBokehStateParam(EngineContext* engine, uint32_t th0, uint32_t th1, uint32_t th2);

/// `k` up to 3, `s` 0 to 20, `t` from 0 to below 1.
Result VLMZPH_SetNoiseParam(EngineContext* engine, int64_t n, uint32_t k, float s, float t);

/// `low` 0 to 5, `high` 1 to 6.
Result VLMZPH_SetMinBlurThreshold(EngineContext* engine, float low, float high);

/// `high` 5 to 25, `low` 1 to 20, `weight` strictly between 0 and 1.
Result VLMZPH_SetBlurCurveParam(EngineContext* engine, int32_t high, int32_t low, float weight);

/// `percent` up to 100, `high` 20 to 30, `low` 5 to 15.
Result VLMZPH_SetDOFRangeParam(EngineContext* engine, int64_t enable, uint32_t percent, int32_t high, int32_t low);

/// Exactly 8 and exactly 2 words of 32 bits.
Result VLMZPH_SetDepthCamParam(EngineContext* engine, const void* words, int32_t count);
Result VLMZPH_SetDepthCamParam2(EngineContext* engine, const void* words, int32_t count);

/// Copy a GRAY16 image. Without memory the earlier copy is gone too.
Result VLMZPH_SetDepthFromDepthCam(EngineContext* engine, const PlaneImage* image);
Result VLMZPH_SetIRFromDepthCam(EngineContext* engine, const PlaneImage* image);

/// Copies a shape of 71 x 71 8-bit samples, or halves one of 142 x 142. A pitch of 0 means packed rows.
Result VLMZPH_SetArtBokehMask(EngineContext* engine, const PlaneImage* shape);

/// Not a result code: the spot flag of the last refocus (but PERR_INVALID_ARG for a null engine).
int64_t VLMZPH_GetArtBokehState(const EngineContext* engine);

/// The spot measures of the last refocus.
Result VLMZPH_GetArtBokehStateValues(const EngineContext* engine, int32_t* value1, int32_t* value2);

}  // namespace zeph
