#pragma once

#include "lowlight/common/param.h"

namespace zeph {

/// Resets `param` to the enhancer's defaults and applies the tuning for this sensor gain. The `alternative` table
/// sharpens more at low ISO.
void ZEPH_ApplyLowLightIsoTuning(LowLightParam& param, int32_t iso, bool alternative = false);

}  // namespace zeph
