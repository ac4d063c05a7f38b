// The Flatten layer.
#pragma once

#include "nn/cpu/feature_map.h"

namespace zeph {

enum : QvrtStatus { QVRT_ERR_FLATTEN_NULL = 803, QVRT_ERR_FLATTEN_SHAPE = 804 };

struct QvrtFlattenLayer {
  int32_t iAxis = 0;
  int32_t iEndAxis = 0;
};

/// The axis pairs (0, 1), (0, 2) and (1, 2) all do the same: the input's values go to the start of the output without
/// any plane padding. Both have the same number of elements.
QvrtStatus qvFlatten(const QvrtImg& input, const QvrtFlattenLayer& layer, const QvrtImg& output);

}  // namespace zeph
