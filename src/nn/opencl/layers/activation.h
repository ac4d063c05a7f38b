// The Relu as kernels receive it.
#pragma once

#include <limits>

#include "nn/opencl/launch.h"
#include "nn/opencl/layer_records.h"

namespace zeph {

struct QvrtClActivation {
  /// None: the kernel gets no slopes.
  QvrtClActivation() = default;
  explicit QvrtClActivation(const QvrtClReluLayer& relu) : slopes(relu.stSlopes) {
    if (relu.iMode == QVRT_CL_RELU_CLAMP_AT_SIX) ceiling = 6;
  }

  QvrtClArgument slopes = QvrtClMem();
  float ceiling = std::numeric_limits<float>::max();
};

}  // namespace zeph
