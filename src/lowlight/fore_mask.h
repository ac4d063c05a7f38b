// The foreground mask, with which the fusion protects the subject. BASE_VNS_SetForeMaskImg makes it.
#pragma once

#include "lowlight/common/context.h"

namespace zeph {

/// The first level that best separates the levels up to it from those above; 0 when none does.
int LowLight_OtsuThreshold(const LowLightHistogram& histogram);

inline void LowLight_ReleaseForeMask(LowLightContext& context) { context.foreMask.reset(); }

}  // namespace zeph
