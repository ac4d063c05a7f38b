// The engine's setters refuse values out of range and keep the old ones, which is all the checking wanted here.
#include "api/capture_policy.h"

#include "base/numeric.h"
#include "engine/drivers/settings.h"

namespace zeph {
namespace {

constexpr int32_t kSmallFaceIntensity = 14;
constexpr float kZoomIntensity = 28;

struct BlurCurve {
  int32_t amountHigh, amountLow;
  int32_t farGain;  // sixteenths
  int32_t farCap;   // tenths
};
constexpr BlurCurve kLensCurve{20, 8, 9, 5};
constexpr BlurCurve kZoomCurve{18, 10, 1, 1};

/// What the strong modes multiply an intensity by.
float StrongFactor(int32_t intensity) {
  if (intensity < 15) return 60.0f / 7;
  if (intensity < 29) return 45.0f / 7;
  if (intensity < 43) return 40.0f / 7;
  if (intensity < 71) return 37.5f / 7;
  if (intensity < 86) return 5.2941179f;  // one float above 90/17, so that 85 gives the full 450
  return intensity <= 100 ? 6.0f : 2.25f;
}

struct ScaledIntensity {
  float intensity;
  float curveWeight;
};

ScaledIntensity ScaleIntensity(VozirevSession& session, float intensity) {
  EngineContext* engine = session.hEnhancer.get();
  if (session.i32EffectMode == ZEPH_EFFECT_SPIN) return {static_cast<float>(intensity * 0.4), 0.4f};
  if (session.isStrongMode()) {
    VLMZPH_SetBlurGamma(engine, 2.5f);
    return {intensity * StrongFactor(SaturateCast<int32_t>(intensity)), 0.15f};
  }
  VLMZPH_SetRenderTuneParam(engine, 150, 2);
  return {intensity == 100 ? 70 : static_cast<float>(intensity * 0.6), 0.4f};
}

void ApplyBlur(VozirevSession& session, const DisparityBlobHeader& header, VozirevParam& param, bool reduced) {
  EngineContext* engine = session.hEnhancer.get();
  const bool zoom = session.i32EffectMode == ZEPH_EFFECT_ZOOM;
  const int32_t asked = header.bSmallFace ? kSmallFaceIntensity : param.lBlurIntensity;
  const BlurCurve& curve = zoom ? kZoomCurve : kLensCurve;

  if (session.isStrongMode()) VLMZPH_SetMaxBlurLevel(engine, 600);
  VLMZPH_SetDOFRangeParam(engine, session.bDOFChange, session.i32Level, asked > 70 ? 20 : 25, 10);
  if (zoom || session.i32EffectMode == ZEPH_EFFECT_SPIN) VLMZPH_SetMinBlurThreshold(engine, 0, 3);
  VLMZPH_SetBlurGain(engine, curve.farGain);
  VLMZPH_SetBlurCapLevel(engine, curve.farCap);
  VLMZPH_SetFallbackBlurLevel(engine, session.isStrongMode() ? 0 : 10);

  const ScaledIntensity scaled = ScaleIntensity(session, zoom ? kZoomIntensity : static_cast<float>(asked));
  VLMZPH_SetBlurCurveParam(engine, curve.amountHigh, curve.amountLow, scaled.curveWeight);
  param.lBlurIntensity = SaturateCast<int32_t>(reduced ? scaled.intensity * 0.5f : scaled.intensity);
  VLMZPH_SetShineMode(engine, reduced);
}

struct Grain {
  float strength;
  uint32_t filter;
};

Grain GrainFor(int32_t iso, int32_t deviceMode) {
  const bool firstMode = deviceMode == 1;
  if (iso < 400) return {firstMode ? 1.2f : 1.1f, 0};
  if (iso <= 800) return {firstMode ? 2.0f : 2.2f, 0};
  if (iso <= 1250) return firstMode ? Grain{3.0f, 0} : Grain{3.5f, 1};
  return {firstMode ? 2.6f : 2.7f, 0};
}

void ApplyGrain(VozirevSession& session, const DisparityBlobHeader& header) {
  const bool wanted = session.bNoiseOn != 0 || header.bNoiseOn == 1;
  VLMZPH_SetNoiseMode(session.hEnhancer.get(), wanted ? 2 : 0);
  if (!wanted) return;
  const Grain grain = GrainFor(header.mISO, header.mDeviceMode);
  VLMZPH_SetNoiseParam(session.hEnhancer.get(), 1, grain.filter, grain.strength, 0);
}

void ApplyBokehStyle(VozirevSession& session) {
  EngineContext* engine = session.hEnhancer.get();
  VLMZPH_SetSpotParam(engine, session.i32SpotParam.i32SpotA, session.i32SpotParam.i32SpotB);
  VLMZPH_SetCapturePolicyFlag(engine, session.i32BokehType != 1);
  VLMZPH_SetVozirevMethod(engine, session.i32BokehType == 1 || session.isStrongMode() ? 1 : 2);

  VLMZPH_SetVozirevEffectMode(engine, session.m_IQConfig.nVozirevEffectMode);
  if (session.m_IQConfig.nVozirevEffectMode != kArtBokehVariant) return;
  const int32_t degree = session.m_IQConfig.nArtBokehDegree;
  VLMZPH_SetArtBokehDegree(engine, degree == 90 || degree == 180 || degree == 270 ? degree / 90 : 0);
  VLMZPH_SetArtBokehMask(engine, &session.stArtBokehMask);
}

}  // namespace

void ZEPH_ApplyCaptureParam(VozirevSession& session, const DisparityBlobHeader& header, VozirevParam& param,
                            const PlaneImage& source) {
  ApplyBlur(session, header, param, header.isReduced(source));
  ApplyGrain(session, header);
  ApplyBokehStyle(session);
}

}  // namespace zeph
