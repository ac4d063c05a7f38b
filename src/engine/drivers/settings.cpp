/*
 * Checks the caller's values and writes them into the fields of an EngineContext, where later
 * engine calls find them. Setters of one value go through Store, which takes the member to write
 * and a verdict on the range; those with several ranges test all of them before the first write,
 * so a refused call leaves no half-changed group. Word arrays, depth camera images and
 * segmentation models have helpers of their own, which copy the data or create the net that the
 * engine then holds. The getters at the end read values back from the same context.
 */
#include "engine/drivers/settings.h"

#include "base/plane_image.h"
#include "detect/segment/seg_net.h"
#include "engine/image/mat_views.h"
#include "engine/image/resize.h"

namespace zeph {
namespace {

/// False for NaN.
template <typename T>
bool InRange(T value, T low, T high) {
  // Both ends belong to the range. T is deduced from all three arguments, so the bounds must have
  // the type of the value: 1.0f for a float, not 1.
  return value >= low && value <= high;
}

// `valid` is worked out by the setter on the value as it came in, before the cast to the field's
// type, so nothing gets into range by being narrowed. Setters without a range leave it true. Group
// is deduced on its own because &EngineContext::x has the type of the class that declares x, which
// may be a base.
template <typename Field, typename Group, typename Value>
Result Store(EngineContext* engine, Field Group::*field, Value value, bool valid = true) {
  if (!engine || !valid) return PERR_INVALID_ARG;
  engine->*field = static_cast<Field>(value);
  return POK;
}

// Count comes from the field's own type, so a change to the array's length in the context also
// changes the count that callers must pass.
template <typename Word, size_t Count>
Result StoreWords(std::array<Word, Count>& field, const void* words, int32_t count) {
  // The comparison is unsigned: a negative count turns into a huge one and is refused like any
  // other wrong count.
  if (!words || count != Count) return PERR_INVALID_ARG;
  PMemCpy(field.data(), words, sizeof field);
  return POK;
}

// `copy`, `width` and `height` are fields of the engine, passed by reference, so the null test on
// the engine has to come before the call.
Result StoreGray16(const PlaneImage* image, Plane<uint16_t>& copy, int32_t& width, int32_t& height) {
  if (!image || image->u32Format != PIXEL_GRAY16 || !PlaneImage_IsValid(*image)) return PERR_INVALID_ARG;
  RETURN_IF_FAILED(copy.allocate(PlaneImage_Size(*image)));
  // Copied as bytes: a row of 640 samples is one of 1280 bytes in both views.
  View_Copy(PlaneImage_Plane(*image, 0), copy.as<uint8_t>());
  width = copy.width;
  height = copy.height;
  return POK;
}

// Keeps, replaces or first creates a net. The loader is stored in each case, but a new loader with
// the same model id does not rebuild a net that exists.
Result StoreModel(int32_t modelId, const SegModelLoader* loader, Owned<SegNetCtx>& net, int32_t& storedId,
                  const SegModelLoader*& storedLoader) {
  storedLoader = loader;
  // The id alone is not enough: if an earlier creation left no net, the same id has to try again.
  if (net && storedId == modelId) return POK;
  // The old net goes before the new one is created, so the two never take memory together; a
  // failed creation does not bring the old one back.
  net.reset();
  storedId = modelId;
  return SegNet_Create(nullptr, modelId, loader, net);
}

}  // namespace

// The engine is only tested for null; the callback is not stored in it.
Result VLMZPH_SetLogCallback(EngineContext* engine, EngineLogCallback callback) {
  if (!engine) return PERR_INVALID_ARG;
  EngineLog_SetCallback(callback);
  return POK;
}

Result VLMZPH_SetCheckTime(EngineContext* engine, int64_t enable, int64_t thresholdMs) {
  if (!engine) return PERR_INVALID_ARG;
  engine->pCheckTime.bEnable = enable;
  engine->pCheckTime.lOverTimeThresh = thresholdMs;
  return POK;
}

Result VLMZPH_SetDeepPortraitSegmentationModel(EngineContext* engine, int32_t modelId, const SegModelLoader* loader) {
  if (!engine) return PERR_INVALID_ARG;
  return StoreModel(modelId, loader, engine->pPortraitSegNet, engine->i32PortraitSegModelId,
                    engine->pPortraitSegLoader);
}

Result VLMZPH_SetFaceSegmentationModel(EngineContext* engine, int32_t modelId, const SegModelLoader* loader) {
  if (!engine) return PERR_INVALID_ARG;
  return StoreModel(modelId, loader, engine->pFaceSegNet, engine->i32FaceSegModelId, engine->pFaceSegLoader);
}

// The parameter is unsigned, so one comparison covers both ends: a caller's -1 arrives as
// 4294967295 and fails. The other setters with only an upper bound work the same way.
Result VLMZPH_SetPortraitSegmentationParallelMode(EngineContext* engine, uint32_t mode) {
  return Store(engine, &EngineContext::i32SegParallelMode, mode, mode <= 2);
}

Result VLMZPH_SetKeepSeg(EngineContext* engine, int64_t flag) { return Store(engine, &EngineContext::bKeepSeg, flag); }

Result VLMZPH_SetIsHDRInput(EngineContext* engine, int32_t flag) {
  return Store(engine, &EngineContext::bHDRInput, flag);
}

Result VLMZPH_SetLLSMode(EngineContext* engine, int64_t mode) { return Store(engine, &EngineContext::lLLSMode, mode); }

Result VLMZPH_SetDepthUsageState(EngineContext* engine, uint32_t state) {
  return Store(engine, &EngineContext::i32DepthUsageState, state, state <= 2);
}

Result VLMZPH_SetVozirevMethod(EngineContext* engine, uint32_t method) {
  return Store(engine, &EngineContext::i32VozirevMethod, method, method <= 2);
}

Result VLMZPH_SetVozirevEffectMode(EngineContext* engine, int32_t variant) {
  return Store(engine, &EngineContext::i32RenderVariant, variant);
}

Result VLMZPH_SetArtBokehDegree(EngineContext* engine, uint32_t code) {
  return Store(engine, &EngineContext::i32BokehShapeRotation, code, code <= 3);
}

Result VLMZPH_SetCapturePolicyFlag(EngineContext* engine, int32_t flag) {
  return Store(engine, &EngineContext::i32CapturePolicyFlag, flag);
}

Result VLMZPH_SetZoomEffectFlag(EngineContext* engine, int32_t flag) {
  return Store(engine, &EngineContext::i32ZoomEffectFlag, flag);
}

Result VLMZPH_SetHalfBlurFlag(EngineContext* engine, int64_t flag) {
  return Store(engine, &EngineContext::bHalfBlur, flag);
}

// A NaN fails both comparisons of InRange, so it never reaches the field.
Result VLMZPH_SetBlurGamma(EngineContext* engine, float gamma) {
  return Store(engine, &EngineContext::fBlurGamma, gamma, InRange(gamma, 1.0f, 2.5f));
}

Result VLMZPH_SetShineMode(EngineContext* engine, int32_t mode) {
  return Store(engine, &EngineContext::i32ShineMode, mode);
}

Result VLMZPH_SetBlurGain(EngineContext* engine, int32_t gain) {
  return Store(engine, &EngineContext::i32BlurGain, gain, InRange(gain, 1, 16));
}

// Signed, so the lower bound needs a test of its own, unlike in the setters with unsigned values.
Result VLMZPH_SetBlurCapLevel(EngineContext* engine, int32_t cap) {
  return Store(engine, &EngineContext::i32BlurCap, cap, InRange(cap, 1, 10));
}

Result VLMZPH_SetMaxBlurLevel(EngineContext* engine, int32_t level) {
  return Store(engine, &EngineContext::i32MaxBlurLevel, level, InRange(level, 100, 600));
}

Result VLMZPH_SetFallbackBlurLevel(EngineContext* engine, uint32_t level) {
  return Store(engine, &EngineContext::i32FallbackBlurLevel, level, level <= 100);
}

Result VLMZPH_SetColorSpotable(EngineContext* engine, int64_t flag) {
  return Store(engine, &EngineContext::bColorSpot, flag);
}

Result VLMZPH_SetNoiseMode(EngineContext* engine, int32_t mode) {
  return Store(engine, &EngineContext::i32NoiseMode, mode);
}

Result VLMZPH_SetRenderTuneParam(EngineContext* engine, uint32_t a, uint32_t b) {
  if (!engine || a > 400 || b > 3) return PERR_INVALID_ARG;
  engine->i32RenderTuneA = a;
  engine->i32RenderTuneB = b;
  return POK;
}

// Signed because a negative value means "keep": (-1, 300) leaves i32SpotA alone and sets i32SpotB
// to 255. Too large a value is cut here, not refused as elsewhere.
Result VLMZPH_SetSpotParam(EngineContext* engine, int32_t a, int32_t b) {
  if (!engine) return PERR_INVALID_ARG;
  if (a >= 0) engine->i32SpotA = std::min(a, 5);
  if (b >= 0) engine->i32SpotB = std::min(b, 255);
  return POK;
}

Result VLMZPH_SetArtBokehStateParam(EngineContext* engine, uint32_t th0, uint32_t th1, uint32_t th2) {
  if (!engine || th0 > 30 || th1 > 100 || th2 > 5) return PERR_INVALID_ARG;
  engine->i32ShineTh0 = th0;
  engine->i32ShineTh1 = th1;
  engine->i32ShineTh2 = th2;
  return POK;
}

Result VLMZPH_SetNoiseParam(EngineContext* engine, int64_t n, uint32_t k, float s, float t) {
  // `t` may be 0 but not 1, which the closed InRange cannot express. The test is written as a
  // negated condition so that a NaN is refused; `t < 0 || t >= 1` would let it pass.
  if (!engine || k > 3 || !InRange(s, 0.0f, 20.0f) || !(t >= 0 && t < 1)) return PERR_INVALID_ARG;
  engine->lNoiseN = n;
  engine->i32NoiseK = k;
  engine->fNoiseS = s;
  engine->fNoiseT = t;
  return POK;
}

Result VLMZPH_SetMinBlurThreshold(EngineContext* engine, float low, float high) {
  if (!engine || !InRange(low, 0.0f, 5.0f) || !InRange(high, 1.0f, 6.0f)) return PERR_INVALID_ARG;
  engine->fMinBlurLow = low;
  engine->fMinBlurHigh = high;
  return POK;
}

Result VLMZPH_SetBlurCurveParam(EngineContext* engine, int32_t high, int32_t low, float weight) {
  // `weight` excludes both of its ends, and the negated form again refuses a NaN.
  if (!engine || !InRange(high, 5, 25) || !InRange(low, 1, 20) || !(weight > 0 && weight < 1)) return PERR_INVALID_ARG;
  engine->i32BlurAmountHigh = high;
  engine->i32BlurAmountLow = low;
  engine->fBlurCurveWeight = weight;
  return POK;
}

Result VLMZPH_SetDOFRangeParam(EngineContext* engine, int64_t enable, uint32_t percent, int32_t high, int32_t low) {
  // The two ranges do not meet, so the stored high is always at least 5 above the stored low.
  if (!engine || percent > 100 || !InRange(high, 20, 30) || !InRange(low, 5, 15)) return PERR_INVALID_ARG;
  engine->bDOF = enable;
  // Per cent become a fraction: 35 is stored as 0.35f.
  engine->fDOFLevel = static_cast<float>(percent / 100.0);
  engine->i32DOFHigh = high;
  engine->i32DOFLow = low;
  return POK;
}

Result VLMZPH_SetDepthCamParam(EngineContext* engine, const void* words, int32_t count) {
  // Must come first, since the next line forms a reference to a member of the engine.
  if (!engine) return PERR_INVALID_ARG;
  return StoreWords(engine->ai32DepthCamParam, words, count);
}

Result VLMZPH_SetDepthCamParam2(EngineContext* engine, const void* words, int32_t count) {
  if (!engine) return PERR_INVALID_ARG;
  return StoreWords(engine->ai32DepthCamParam2, words, count);
}

Result VLMZPH_SetDepthFromDepthCam(EngineContext* engine, const PlaneImage* image) {
  if (!engine) return PERR_INVALID_ARG;
  return StoreGray16(image, engine->pDepthCamDepth, engine->i32DepthCamW, engine->i32DepthCamH);
}

Result VLMZPH_SetIRFromDepthCam(EngineContext* engine, const PlaneImage* image) {
  if (!engine) return PERR_INVALID_ARG;
  return StoreGray16(image, engine->pDepthCamIR, engine->i32IRCamW, engine->i32IRCamH);
}

Result VLMZPH_SetArtBokehMask(EngineContext* engine, const PlaneImage* shape) {
  constexpr int kSide = 71;
  if (!engine || !shape || !shape->pPlane[0]) return PERR_INVALID_ARG;
  const int side = shape->i32Width;
  // The shape has to be square, and only the sides 71 and 142 pass; this also rules out zero and
  // negative sizes.
  if (shape->i32Height != side || (side != kSide && side != 2 * kSide)) return PERR_INVALID_ARG;
  ImageMat given, stored;
  ImageMat_InitWithData(given, shape->pPlane[0], side, side, shape->i32Pitch[0], IMT_U8C1);
  if (given.empty()) return PERR_INVALID_ARG;

  ResizeTables tables;
  // Both sizes take the same path. A shape of side 71 is resized to its own size, which puts it
  // into a matrix created here instead of leaving the engine with the caller's pixels.
  RETURN_IF_FAILED(ImageMat_BuildResizeTables(nullptr, given.size(), 1, {kSide, kSide}, tables));
  RETURN_IF_FAILED(ImageMat_Create(stored, kSide, kSide, IMT_U8C1));
  RETURN_IF_FAILED(ImageMat_ResizeBilinearU8(nullptr, given, stored, tables));
  // Assigned only after every step has succeeded, so a failure leaves the earlier shape in use.
  engine->pBokehShape = stored;
  return POK;
}

int64_t VLMZPH_GetArtBokehState(const EngineContext* engine) {
  return engine ? engine->lArtBokehState : int64_t{PERR_INVALID_ARG};
}

Result VLMZPH_GetArtBokehStateValues(const EngineContext* engine, int32_t* value1, int32_t* value2) {
  // Both pointers are tested before either is written, so a failed call changes neither output.
  if (!engine || !value1 || !value2) return PERR_INVALID_ARG;
  *value1 = engine->i32ShineVal1;
  *value2 = engine->i32ShineVal2;
  return POK;
}

}  // namespace zeph
