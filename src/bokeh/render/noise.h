// A synthetic blur is smoother than the noisy picture around it. This puts texture back.
#pragma once

#include "bokeh/vozirev_context.h"

namespace zeph {

/// Adds the source's fine detail or synthetic grain to `dst`, as the context's noise settings say. Both planes have
/// twice the work size. The same picture always gets the same grain. Settings out of range leave `dst` as it is; so
/// does a lack of memory, which is reported.
Result Vozirev_ApplyNoise(const VozirevContext& ctx, ConstView<uint8_t> source, View<uint8_t> dst);

}  // namespace zeph
