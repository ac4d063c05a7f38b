/*
 * Routes calls on a handle to the one effect it holds, and picks the factory that builds an effect
 * from its type number. VLMLS_Init comes first and VLMLS_CreateEffect second, since the calls that
 * configure, prepare or render go through OnEffect, which refuses a null handle or one without an
 * effect. Creation and these calls run inside CatchAsResult, so callers deal with a Result
 * throughout.
 */
#include "effects/effect_engine.h"

#include "effects/types/effect_types.h"

namespace zeph {

struct LsHandle {
  Owned<LsEffect> effect;
  int32_t type = -1;
};

namespace {

template <typename Operation>
Result OnEffect(LsHandle* handle, const Operation& operation) {
  if (!handle) return PERR_INVALID_ARG;
  if (!handle->effect) return PERR_BAD_STATE;
  return CatchAsResult([&] { return operation(*handle->effect); });
}

}  // namespace

Owned<LsEffect> LsEffect_Create(int32_t type) {
  switch (type) {
    case kLsRotateZoomSequence:
    case kLsShiftSequence:
    case kLsSpiralSequence:
      return LsEffect_CreateSequence(type);
    case kLsLinearStreak:
    case kLsSpinStreak:
      return LsEffect_CreateStreak(type);
    case kLsSpinBlurCapture:
    case kLsSpinBlurEffect:
    case kLsSpinBlurByLevel:
      return LsEffect_CreateSpinBlur(type);
    case kLsZoomBlurCapture:
      return LsEffect_CreateZoomCapture();
    case kLsZoomBlurEffect:
      return LsEffect_CreateZoomEffect();
    case kLsLineBlur:
    case kLsHalfSizeLineBlur:
      return LsEffect_CreateLineBlur(type);
    default:
      return nullptr;
  }
}

Result VLMLS_Init(LsHandle** handle) {
  if (!handle) return PERR_INVALID_ARG;
  *handle = nullptr;
  // The caller's pointer is null by now, so a failed allocation leaves no stale address behind.
  return CatchAsResult([&] { *handle = New<LsHandle>(); });
}

Result VLMLS_Uninit(LsHandle** handle) {
  // The exchange nulls the caller's pointer, so a second call does not delete the same handle
  // again.
  if (handle) Delete(std::exchange(*handle, nullptr));
  return POK;
}

Result VLMLS_CreateEffect(LsHandle* handle, int32_t type, std::span<const uint8_t>) {
  if (!handle) return PERR_INVALID_ARG;
  // The new type is stored even if its creation then fails. The effect is null in that case, so a
  // repeat of the same type runs the factory again.
  if (std::exchange(handle->type, type) != type) handle->effect.reset();
  if (!handle->effect) RETURN_IF_FAILED(CatchAsResult([&] { handle->effect = LsEffect_Create(type); }));
  return handle->effect ? POK : PERR_UNSUPPORTED;
}

Result VLMLS_SetEffectParam(LsHandle* handle, const void* param) {
  return OnEffect(handle, [&](LsEffect& effect) { return effect.SetEffectParam(param); });
}

Result VLMLS_SetEffectQuality(LsHandle* handle, int32_t quality) {
  return OnEffect(handle, [&](LsEffect& effect) { return effect.SetEffectQuality(quality); });
}

Result VLMLS_SetFaces(LsHandle* handle, const LsFace* faces, int32_t count) {
  return OnEffect(handle, [&](LsEffect& effect) {
    // A negative count would turn into a huge size_t, so only counts above 0 are cast.
    return effect.SetFaces({faces, faces && count > 0 ? size_t(count) : 0});
  });
}

Result VLMLS_PrepareEffect(LsHandle* handle, const PlaneImage* image, const PlaneImage* mask, uint32_t threshold) {
  return OnEffect(handle, [&](LsEffect& effect) { return effect.PrepareEffect(image, mask, threshold); });
}

Result VLMLS_DoEffect(LsHandle* handle, const PlaneImage* source, const PlaneImage* mask,
                      const PlaneImage* destination) {
  return OnEffect(handle, [&](LsEffect& effect) { return effect.DoEffect(source, mask, destination); });
}

}  // namespace zeph
