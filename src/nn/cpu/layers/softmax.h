// The Softmax layer. The output may be the input.
#pragma once

#include "nn/cpu/feature_map.h"

namespace zeph {

enum : QvrtStatus {
  QVRT_ERR_SOFTMAX_MEMORY = 354,
  QVRT_ERR_SOFTMAX_NULL = 355,
  QVRT_ERR_SOFTMAX_SHAPE = 356,  ///< also an axis code that is unknown or not for the input's dims
};

struct QvrtSoftmaxLayer {
  int32_t iAxis = 0;  ///< 256 x dims + axis, outermost axis first. 770 acts along H, exactly as 769 does.
};

/// Whole groups of four values take their exponentials from a polynomial; the plain twin never does.
QvrtStatus qvSoftmax_neon(const QvrtImg& input, const QvrtImg& output, int32_t axisCode);
QvrtStatus qvSoftmax_c(const QvrtImg& input, const QvrtImg& output, int32_t axisCode);

}  // namespace zeph
