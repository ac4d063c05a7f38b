/*
 * Fills and completes the settings record of a fusion run. Parameters are copied in first, then
 * limited and turned into derived settings at the start of the run, and two small functions map a
 * strength or a measurement to a noise value.
 */
#include "lowlight/fusion/state.h"

namespace zeph {
namespace {

constexpr std::array<float, kFusionMaxIntensity + 1> kNoiseByIntensity{0, 10, 20, 30, 45, 70, 100};
constexpr float kMinEstimatedNoise = 15;
constexpr int kAutomaticLayers = 2;
constexpr int kBaseDetailGain = 16;
constexpr int kStrongSharpening = 7;

}  // namespace

Result Fusion_InitState(FusionState* state) {
  if (!state) return PERR_INVALID_ARG;
  *state = {};
  return POK;
}

Result Fusion_SetStateFromParam(FusionState* state, const LowLightParam* param) {
  if (!state || !param) return PERR_INVALID_ARG;
  state->lStrongNoiseMethod = param->lStrongNoiseMethod;
  // Method 1 turns a strength of 6 into 4, and the division drops the fraction, so 5 becomes 3.
  state->lIntensity = param->lStrongNoiseMethod == 1 ? int64_t{2} * param->lIntensity / 3 : param->lIntensity;
  state->lProcessLayer = param->lProcessLayer;
  state->lSharpenIntensity = param->lSharpenIntensity;
  state->lInputImgNumber = param->lInputImgNumber;
  state->refImgNum = param->refImgNum;
  state->lMovingProcMethod = param->lMovingProcMethod;
  state->lImagePreMethod_UV = param->lImagePreMethod_UV;
  state->lImagePreKernelSize_UV = param->lImagePreKernelSize_UV;
  return POK;
}

void Fusion_DeriveSettings(FusionState& state, int frameCount) {
  state.lImgNum = frameCount;
  // Limited before lDetailSigma is computed from it below.
  state.lIntensity = Clamp<int64_t>(state.lIntensity, kFusionEstimateNoise, kFusionMaxIntensity);
  state.lLayerNum = state.lProcessLayer < 0 ? kAutomaticLayers : SaturateCast<int32_t>(state.lProcessLayer);
  // The gain jumps at the threshold: sharpening 6 leaves it at 16, while 7 gives 16 + 28 = 44.
  const int64_t extraGain = state.lSharpenIntensity >= kStrongSharpening ? 4 * state.lSharpenIntensity : 0;
  state.lDetailGain = SaturateCast<int32_t>(kBaseDetailGain + extraGain);
  // Ranges from 2 for the estimate marker, as -1 >> 1 is -1, to 6 for intensity 6.
  state.lDetailSigma = static_cast<int32_t>(state.lIntensity >> 1) + 3;
}

float Fusion_NoiseOfIntensity(int64_t intensity) {
  return kNoiseByIntensity[Clamp<int64_t>(intensity, 0, kFusionMaxIntensity)];
}

// A comparison with NaN is false, so NaN falls to the minimum; swapping the operands' roles would
// let it through.
float Fusion_NoiseOfEstimate(float estimate) { return estimate > kMinEstimatedNoise ? estimate : kMinEstimatedNoise; }

}  // namespace zeph
