// The Relu layer. The output may be the input.
#pragma once

#include "nn/cpu/feature_map.h"

namespace zeph {

enum : QvrtStatus { QVRT_ERR_RELU_NULL = 67, QVRT_ERR_RELU_SIZE = 68 };

struct QvrtReluLayer {
  QvrtVect stSlopeData;    ///< one slope, or one per channel (per element of a vector); needed in every mode
  int32_t enReluMode = 0;  ///< 0: max(x, 0); 1 and 2: negative values times the slope; others: limited to 0..6
  int32_t iFramework = 0;
};

QvrtStatus qvRelu_neon(const QvrtImg& input, const QvrtReluLayer& layer, const QvrtImg& output);
QvrtStatus qvRelu_c(const QvrtImg& input, const QvrtReluLayer& layer, const QvrtImg& output);

QvrtStatus qvReluVec_neon(const QvrtVect& input, const QvrtReluLayer& layer, const QvrtVect& output);
QvrtStatus qvReluVec_c(const QvrtVect& input, const QvrtReluLayer& layer, const QvrtVect& output);

}  // namespace zeph
