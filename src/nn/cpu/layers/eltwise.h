// The Eltwise layer, which combines images element by element into a separate output.
#pragma once

#include "nn/cpu/feature_map.h"

namespace zeph {

enum : QvrtStatus { QVRT_ERR_ELTWISE_NULL = 258, QVRT_ERR_ELTWISE_PARAM = 260 };

/// The codes of the CPU back end; those of the OpenCL back end differ.
enum QvrtEltwiseOp : int32_t {
  QVRT_ELTWISE_PRODUCT = 0,  ///< an input with smaller planes is centred and its edges are repeated
  QVRT_ELTWISE_SUM = 1,      ///< with no coefficients, or one per input
  QVRT_ELTWISE_MAX = 2,
  QVRT_ELTWISE_CHANNEL_SCALE = 3,  ///< a coefficient per channel; of several inputs only the last counts
  QVRT_ELTWISE_CHANNEL_ADD = 4,    ///< likewise
};

struct QvrtEltwiseParam {
  int32_t enEltOp = QVRT_ELTWISE_PRODUCT;
  QvrtVect stCoefData;  ///< null data for none
};

/// There is one output. Product, sum and maximum need two inputs or more. The border copy's codes pass through.
QvrtStatus qvEltwise_neon(const QvrtTensVec& inputs, const QvrtEltwiseParam& param, const QvrtTensVec& outputs);

}  // namespace zeph
