// What each layer type demands of its output, before that gets a buffer.
#pragma once

#include "nn/cpu/layer_table.h"

namespace zeph {

/// Checks the output's shape and whether the layer may work in place, or out of place, as it is marked. Logs the broken
/// rule and gives QVRT_ERR_MODEL, or QVRT_ERR_POOL_PARAM for a pooling layer of an unknown framework.
QvrtStatus qvCheckLayerOutput(const QvrtLayerUnit& unit, int32_t framework);

}  // namespace zeph
