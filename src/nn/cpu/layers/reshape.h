// The Reshape layer.
#pragma once

#include "nn/cpu/feature_map.h"

namespace zeph {

enum : QvrtStatus { QVRT_ERR_RESHAPE_NULL = 851, QVRT_ERR_RESHAPE_SHAPE = 852 };

/// The shapes of the input and the output say it all.
struct QvrtReshapeLayer {};

/// Copies the values in order into a separate output with as many elements. Its plane padding is not written.
QvrtStatus qvReshape_c(const QvrtImg& input, const QvrtImg& output);

}  // namespace zeph
