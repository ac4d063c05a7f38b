// Setters and getters of the enhancer's parameter block. Values are stored unchanged; a run clamps its own copy.
#pragma once

#include "lowlight/common/param.h"

namespace zeph {

// Setters return nothing and report no range error: a value of -1 reads back as -1.
// BASE_VNS_GetDefaultParam overwrites the whole block, so it has to come before them. They can be
// called in any order, as each writes a single field. This one has no matching getter here.
inline void BASE_VNS_SetRefNum(LowLightParam& param, int32_t value) { param.refImgNum = value; }
inline void BASE_VNS_SetIntensity(LowLightParam& param, int32_t value) { param.lIntensity = value; }
inline void BASE_VNS_SetProcessLayer(LowLightParam& param, int32_t value) { param.lProcessLayer = value; }
inline void BASE_VNS_SetLightIntensity(LowLightParam& param, int32_t value) { param.lLightIntensity = value; }
inline void BASE_VNS_SetSaturation(LowLightParam& param, int32_t value) { param.lSaturation = value; }
inline void BASE_VNS_SetSceneContrast(LowLightParam& param, int32_t value) { param.lSceneContrast = value; }
inline void BASE_VNS_SetBorderReduceRate(LowLightParam& param, int32_t value) { param.lBorderReduceRate = value; }
inline void BASE_VNS_SetDarkRegionMethod(LowLightParam& param, int32_t value) { param.lDarkRegionMethod = value; }
// Method and intensity are separate fields for Y and for UV. Changing a method leaves its
// intensity as it was, so a caller that switches methods should set both.
inline void BASE_VNS_SetReprocMethod_Y(LowLightParam& param, int32_t value) { param.lReprocMethod_Y = value; }
inline void BASE_VNS_SetReprocIntensity_Y(LowLightParam& param, int32_t value) { param.lReprocIntensity_Y = value; }
inline void BASE_VNS_SetReprocMethod_UV(LowLightParam& param, int32_t value) { param.lReprocMethod_UV = value; }
inline void BASE_VNS_SetReprocIntensity_UV(LowLightParam& param, int32_t value) { param.lReprocIntensity_UV = value; }
inline void BASE_VNS_SetSharpenIntensity(LowLightParam& param, int32_t value) { param.lSharpenIntensity = value; }
inline void BASE_VNS_SetBorderProcMethod(LowLightParam& param, int32_t value) { param.lBorderProcMethod = value; }
// The same holds for the pre-filter: method and kernel size are stored one by one, and no setter
// checks that the pair fits together.
inline void BASE_VNS_SetImagePreMethod_Y(LowLightParam& param, int32_t value) { param.lImagePreMethod_Y = value; }
inline void BASE_VNS_SetImagePreKernelSize_Y(LowLightParam& param, int32_t value) {
  param.lImagePreKernelSize_Y = value;
}
inline void BASE_VNS_SetImagePreMethod_UV(LowLightParam& param, int32_t value) { param.lImagePreMethod_UV = value; }
inline void BASE_VNS_SetImagePreKernelSize_UV(LowLightParam& param, int32_t value) {
  param.lImagePreKernelSize_UV = value;
}
inline void BASE_VNS_SetMovingProcMethod(LowLightParam& param, int32_t value) { param.lMovingProcMethod = value; }
// These are plain stores without a lock. A block that one thread changes while another reads it
// needs synchronisation by the caller.
inline void BASE_VNS_SetStrongNoiseMethod(LowLightParam& param, int32_t value) { param.lStrongNoiseMethod = value; }

// Getters read the caller's block as it stands, so they return the value last stored and not the
// clamped one that a run works with.
inline int32_t BASE_VNS_GetIntensity(const LowLightParam& param) { return param.lIntensity; }
inline int32_t BASE_VNS_GetProcessLayer(const LowLightParam& param) { return param.lProcessLayer; }
inline int32_t BASE_VNS_GetLightIntensity(const LowLightParam& param) { return param.lLightIntensity; }
inline int32_t BASE_VNS_GetSaturation(const LowLightParam& param) { return param.lSaturation; }
inline int32_t BASE_VNS_GetSceneContrast(const LowLightParam& param) { return param.lSceneContrast; }
inline int32_t BASE_VNS_GetBorderReduceRate(const LowLightParam& param) { return param.lBorderReduceRate; }
inline int32_t BASE_VNS_GetDarkRegionMethod(const LowLightParam& param) { return param.lDarkRegionMethod; }
inline int32_t BASE_VNS_GetReprocMethod_Y(const LowLightParam& param) { return param.lReprocMethod_Y; }
inline int32_t BASE_VNS_GetReprocIntensity_Y(const LowLightParam& param) { return param.lReprocIntensity_Y; }
inline int32_t BASE_VNS_GetReprocMethod_UV(const LowLightParam& param) { return param.lReprocMethod_UV; }
inline int32_t BASE_VNS_GetReprocIntensity_UV(const LowLightParam& param) { return param.lReprocIntensity_UV; }
inline int32_t BASE_VNS_GetSharpenIntensity(const LowLightParam& param) { return param.lSharpenIntensity; }
inline int32_t BASE_VNS_GetBorderProcMethod(const LowLightParam& param) { return param.lBorderProcMethod; }
inline int32_t BASE_VNS_GetImagePreMethod_Y(const LowLightParam& param) { return param.lImagePreMethod_Y; }
inline int32_t BASE_VNS_GetImagePreKernelSize_Y(const LowLightParam& param) { return param.lImagePreKernelSize_Y; }
inline int32_t BASE_VNS_GetImagePreMethod_UV(const LowLightParam& param) { return param.lImagePreMethod_UV; }
inline int32_t BASE_VNS_GetImagePreKernelSize_UV(const LowLightParam& param) { return param.lImagePreKernelSize_UV; }
inline int32_t BASE_VNS_GetMovingProcMethod(const LowLightParam& param) { return param.lMovingProcMethod; }
// There is no setter for this field here; it shows what the defaults or a direct write put into
// the block.
inline int32_t BASE_VNS_GetInputImgNumber(const LowLightParam& param) { return param.lInputImgNumber; }
inline int32_t BASE_VNS_GetStrongNoiseMethod(const LowLightParam& param) { return param.lStrongNoiseMethod; }

}  // namespace zeph
