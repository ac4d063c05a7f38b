// The settings of one enhancement run.
#pragma once

#include <cstdint>

namespace zeph {

/// Any negative reference index asks the fusion to choose; this is the customary one.
inline constexpr int32_t kLowLightChooseReference = -10;

/// Saturation counts in 1/32.
inline constexpr int32_t kLowLightNeutralSaturation = 32;
inline constexpr int32_t kLowLightMinSaturation = 16;
inline constexpr int32_t kLowLightMaxSaturation = 48;

inline constexpr int32_t kLowLightDefaultBorderReduceRate = 80;

/// A new block holds the defaults. Any value may be stored; the ranges are those of LowLight_ClampParam.
struct LowLightParam {
  int32_t refImgNum = kLowLightChooseReference;  ///< the reference frame; a run writes its choice back
  int32_t lImgNum = 0;                           ///< receives the frame count when the frames are too small to enhance
  int32_t lIntensity = 4;                        ///< denoise strength, up to 10; 0 turns the fusion off, -1 automatic
  int32_t lProcessLayer = 1;                     ///< 0..3

  int32_t lLightIntensity = 0;                                   ///< brightening strength, 0..100
  int32_t lSaturation = kLowLightNeutralSaturation;              ///< 16..48
  int32_t lSceneContrast = 0;                                    ///< 0..64
  int32_t lDarkRegionMethod = 0;                                 ///< 1 brightens the darkest regions less
  int32_t lBorderReduceRate = kLowLightDefaultBorderReduceRate;  ///< percent of the brightening that the corners lose

  int32_t lReprocMethod_Y = 0;      ///< 0..2
  int32_t lReprocIntensity_Y = 0;   ///< up to 20; -1 follows the fusion's noise level
  int32_t lReprocMethod_UV = 0;     ///< 0..1
  int32_t lReprocIntensity_UV = 0;  ///< 0..20
  int32_t lSharpenIntensity = 0;    ///< 0..20
  int32_t lBorderProcMethod = 0;    ///< 1 crops away the border that registration left uncovered

  int32_t lImagePreMethod_Y = 0;       ///< 0..1
  int32_t lImagePreKernelSize_Y = 1;   ///< 1..5; only 3 and 5 filter
  int32_t lImagePreMethod_UV = 0;      ///< 0..1
  int32_t lImagePreKernelSize_UV = 1;  ///< 1..5

  int32_t lMovingProcMethod = 1;   ///< 0..1
  int32_t lInputImgNumber = 0;     ///< up to the frame count; negative means all frames
  int32_t lStrongNoiseMethod = 0;  ///< 0..1
  int32_t lExtParam0 = 0;
  int32_t lExtParam1 = 0;

  bool operator==(const LowLightParam&) const = default;
};

/// The private copy that a run over `frameCount` frames works with.
LowLightParam LowLight_ClampParam(const LowLightParam& asked, int frameCount);

}  // namespace zeph
