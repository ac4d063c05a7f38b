// The record of one fusion run: its settings, what it derives from them, and what it hands back.
#pragma once

#include <array>

#include "lowlight/common/context.h"
#include "lowlight/common/param.h"
#include "lowlight/fusion/mat.h"

namespace zeph {

inline constexpr int kFusionEstimateNoise = -1;  ///< the `lIntensity` that asks for a measurement
inline constexpr int kFusionMaxIntensity = 6;
inline constexpr int kFusionNoiseBands = 8;

/// A new record holds the defaults, and frees what it owns when it ends.
struct FusionState {
  // Settings, as in LowLightParam.
  int64_t refImgNum =
      kLowLightChooseReference;  ///< out of range asks the run to choose; the run writes back its choice
  int32_t lImgNum = 0;           ///< the frame count; after selection, that of the frames that remain
  int64_t lIntensity = 4;
  int64_t lProcessLayer = 1;
  int64_t lSharpenIntensity = 0;
  int32_t lImagePreMethod_UV = 0;
  int32_t lImagePreKernelSize_UV = 1;
  int32_t lInputImgNumber = 0;     ///< the most frames to merge; below 1 there is no limit
  int32_t lMovingProcMethod = 1;   ///< nonzero: moving areas are filled from the reference's own neighbourhood
  int32_t lStrongNoiseMethod = 0;  ///< nonzero: merge at half size and enlarge the result

  // Results.
  Rect rcValid{};                                        ///< the part of the output where the frames overlap
  std::array<int32_t, kLowLightMaxFrames> lFrameUsed{};  ///< per input frame; 0 when selection dropped it
  std::array<int32_t, kLowLightMaxFrames> lSharpness{};  ///< per input frame; all 0 when the caller named the reference
  std::array<float, kFusionNoiseBands> fLevelNoise{};    ///< the noise estimate by brightness
  float fNoise = 0;                                      ///< a variance, in squared grey levels
  int32_t lMergedNum = 0;                                ///< the frames selected for merging
  OwnedImage imgDetailMask;                              ///< GRAY; 0 where the reference is flat and dark

  // Derived settings and working data.
  int32_t lDetailGain = 0;   ///< of the post-filter
  int32_t lDetailSigma = 0;  ///< of the post-filter's gain curve
  int32_t lLayerNum = 0;     ///< the merge's pyramid depth, of which it uses at most 3
  int32_t lWarpMode = 0;     ///< nonzero lets the merge resample a reference of another scale than the output
  int32_t lRegMode = 0;      ///< 4 when the registration works at quarter size
  std::array<int32_t, kLowLightMaxFrames> lFeatureSlot{};             ///< per merged frame, an index into vecFrameData
  std::array<FusionVec<FusionMat>, kLowLightMaxFrames> vecFrameData;  ///< the registration's frame pyramids
};

/// Back to the defaults. PERR_INVALID_ARG for null.
Result Fusion_InitState(FusionState* state);

/// Takes the values as they are, so `param` should be clamped. Strong-noise method 1 lowers the strength to two thirds,
/// because halving the frames has removed noise already. PERR_INVALID_ARG for null.
Result Fusion_SetStateFromParam(FusionState* state, const LowLightParam* param);

/// The first step of a run: limits `lIntensity` and sets `lImgNum`, `lLayerNum`, `lDetailGain` and `lDetailSigma`.
void Fusion_DeriveSettings(FusionState& state, int frameCount);

/// `fNoise` for a strength of 0..kFusionMaxIntensity.
float Fusion_NoiseOfIntensity(int64_t intensity);

/// `fNoise` for a measured value: at least 15, also for NaN.
float Fusion_NoiseOfEstimate(float estimate);

}  // namespace zeph
