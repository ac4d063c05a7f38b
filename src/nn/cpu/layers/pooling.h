// The Pooling layer: the maximum or the average over windows, or over whole planes.
#pragma once

#include "nn/cpu/feature_map.h"

namespace zeph {

enum : QvrtStatus {
  QVRT_ERR_GLOBAL_POOL_NULL = 34,
  QVRT_ERR_POOL_NULL = 35,
  QVRT_ERR_POOL_PARAM = 36,
};

enum QvrtPoolType : int32_t { QVRT_POOL_MAX = 0, QVRT_POOL_AVERAGE = 1 };

struct QvrtPoolingLayer {
  int32_t iStrideWth = 0;
  int32_t iStrideHgt = 0;
  int32_t iKernelWth = 0;
  int32_t iKernelHgt = 0;
  int32_t iIsGlobalPool = 0;  ///< 1: one value per plane
  QvrtPad stPoolPad;
  int32_t enPoolType = QVRT_POOL_MAX;
  int32_t iFramework = 0;
};

/// Whether explicit pads are asked for but all zero, which pooling and unpooling refuse.
bool qvHasEmptyExplicitPads(const QvrtPoolingLayer& layer);

/// Checks the output size against the framework's rule and pools. Windows that reach beyond the input read a bordered
/// copy (without explicit pads: the last row and column repeated), whose cells count in an average. The border copy's
/// codes pass through. The common window shapes average by a rounded factor; the plain twin always divides.
QvrtStatus qvPooling_neon(const QvrtImg& input, const QvrtPoolingLayer& layer, const QvrtImg& output);
QvrtStatus qvPooling_c(const QvrtImg& input, const QvrtPoolingLayer& layer, const QvrtImg& output);

/// Reduces windows of any shape. Every window must lie inside `input`; the pads are not read.
QvrtStatus qvPoolWindow_c(const QvrtImg& input, const QvrtPoolingLayer& layer, const QvrtImg& output);

/// One value per plane, into the first element of each output plane.
QvrtStatus qvGlobalPooling_neon(const QvrtImg& input, const QvrtPoolingLayer& layer, const QvrtImg& output);
QvrtStatus qvGlobalPooling_c(const QvrtImg& input, const QvrtPoolingLayer& layer, const QvrtImg& output);

/// One value per plane, into a vector.
QvrtStatus qvGlobalPoolingVec_neon(const QvrtImg& input, const QvrtPoolingLayer& layer, const QvrtVect& output);
QvrtStatus qvGlobalPoolingVec_c(const QvrtImg& input, const QvrtPoolingLayer& layer, const QvrtVect& output);

}  // namespace zeph
