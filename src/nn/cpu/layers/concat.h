// The Concat layer.
#pragma once

#include "nn/cpu/feature_map.h"

namespace zeph {

enum : QvrtStatus { QVRT_ERR_CONCAT = 644 };

struct QvrtConcatLayer {
  int32_t iAxis = 0;  ///< 256 x dims + axis, outermost axis first; dims is that of the first input
};

/// Joins the inputs in order. They must agree in the other axes and fill the output exactly.
QvrtStatus qvConcat(const QvrtTensVec& inputs, int32_t axisCode, const QvrtImg& output);

}  // namespace zeph
