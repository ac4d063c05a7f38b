#pragma once

#include "lowlight/common/context.h"

namespace zeph {

/// Detects backlight: when the histogram has a strong peak both among the dark and among the bright levels, their
/// distance in percent of half the range. Never below 100.
int LowLight_PeakSpreadPercent(const LowLightHistogram& histogram);

}  // namespace zeph
