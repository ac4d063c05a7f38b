/*
 * Turns the caller's settings into the copy that a run works with, pulling values into range
 * instead of rejecting them.
 */
#include "lowlight/common/param.h"

#include "base/numeric.h"

namespace zeph {

// Negative reference indices pass through, since they ask the fusion to choose. With 6 frames, a
// reference of 9 becomes 5 and -10 stays; an input count of -1 or 8 becomes 6, and 0 stays 0.
LowLightParam LowLight_ClampParam(const LowLightParam& asked, int frameCount) {
  // A field that is not named here takes its default instead of the caller's value, as lImgNum
  // does, so a new setting must be added to this list. The names must follow the order of
  // declaration.
  return {
      .refImgNum = std::min(asked.refImgNum, frameCount - 1),
      .lIntensity = Clamp(asked.lIntensity, -1, 10),
      .lProcessLayer = Clamp(asked.lProcessLayer, 0, 3),
      .lLightIntensity = Clamp(asked.lLightIntensity, 0, 100),
      .lSaturation = Clamp(asked.lSaturation, kLowLightMinSaturation, kLowLightMaxSaturation),
      .lSceneContrast = Clamp(asked.lSceneContrast, 0, 64),
      .lDarkRegionMethod = Clamp(asked.lDarkRegionMethod, 0, 1),
      .lBorderReduceRate = Clamp(asked.lBorderReduceRate, 0, 100),
      .lReprocMethod_Y = Clamp(asked.lReprocMethod_Y, 0, 2),
      .lReprocIntensity_Y = Clamp(asked.lReprocIntensity_Y, -1, 20),
      .lReprocMethod_UV = Clamp(asked.lReprocMethod_UV, 0, 1),
      .lReprocIntensity_UV = Clamp(asked.lReprocIntensity_UV, 0, 20),
      .lSharpenIntensity = Clamp(asked.lSharpenIntensity, 0, 20),
      .lBorderProcMethod = Clamp(asked.lBorderProcMethod, 0, 1),
      .lImagePreMethod_Y = Clamp(asked.lImagePreMethod_Y, 0, 1),
      .lImagePreKernelSize_Y = Clamp(asked.lImagePreKernelSize_Y, 1, 5),
      .lImagePreMethod_UV = Clamp(asked.lImagePreMethod_UV, 0, 1),
      .lImagePreKernelSize_UV = Clamp(asked.lImagePreKernelSize_UV, 1, 5),
      .lMovingProcMethod = Clamp(asked.lMovingProcMethod, 0, 1),
      .lInputImgNumber = asked.lInputImgNumber < 0 ? frameCount : std::min(asked.lInputImgNumber, frameCount),
      .lStrongNoiseMethod = Clamp(asked.lStrongNoiseMethod, 0, 1),
      .lExtParam0 = asked.lExtParam0,
      .lExtParam1 = asked.lExtParam1,
  };
}

}  // namespace zeph
