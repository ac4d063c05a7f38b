/*
 * Fills in default parameters and creates and destroys the enhancer's context, which keeps the
 * memory manager that its block came from.
 */
#include "lowlight/enhancer.h"

namespace zeph {

Result BASE_VNS_GetDefaultParam(LowLightParam* param) {
  if (!param) return PERR_INVALID_ARG;
  *param = {};
  return POK;
}

Result BASE_VNS_Init(MemMgr* memory, LowLightContext** context) {
  if (!context) return PERR_INVALID_ARG;
  void* block = PMemAlloc(memory, sizeof(LowLightContext));
  if (!block) return PERR_NO_MEMORY;
  *context = new (block) LowLightContext{.memory = memory};
  return POK;
}

void BASE_VNS_Uninit(LowLightContext** context) {
  // A block without the expected tag is left alone, and since destruction nulls the caller's
  // pointer, a second call does nothing.
  if (!context || !*context || (*context)->tag != kLowLightContextTag) return;
  MemMgr* memory = (*context)->memory;
  std::destroy_at(*context);
  PMemFree(memory, std::exchange(*context, nullptr));
}

}  // namespace zeph
