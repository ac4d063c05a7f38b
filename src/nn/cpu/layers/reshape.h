// The Reshape layer.
#pragma once

#include "nn/cpu/feature_map.h"

namespace zeph {

enum : QvrtStatus { QVRT_ERR_RESHAPE_NULL = 851, QVRT_ERR_RESHAPE_SHAPE = 852, QVRT_ERR_RESHAPE_MEMORY = 4098 };

/// The shapes of the input and the output say it all.
struct QvrtReshapeLayer {};

/// Copies the values in order into a separate output with as many elements. Its plane padding is not written.
QvrtStatus qvReshape_c(const QvrtImg& input, const QvrtImg& output);

/// Copies the planes of a map to back-to-back values, and the reverse.
void qvDePitch(const QvrtImg& map, float* dense);
void qvEnPitch(const float* dense, const QvrtImg& map);

}  // namespace zeph
