// The low-light enhancer's entry points.
#pragma once

#include "base/result.h"
#include "lowlight/common/context.h"
#include "lowlight/common/param.h"
#include "lowlight/param_access.h"

namespace zeph {

/// Writes the defaults over the whole block. PERR_INVALID_ARG for null.
Result BASE_VNS_GetDefaultParam(LowLightParam* param);

/// Makes a context whose allocations all come from `memory`. After a failure `*context` is as it was.
Result BASE_VNS_Init(MemMgr* memory, LowLightContext** context);

/// Frees the context with its stored mask and clears `*context`. Null and foreign contexts are ignored.
void BASE_VNS_Uninit(LowLightContext** context);

}  // namespace zeph
