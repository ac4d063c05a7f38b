// The Scale layer: a factor and a bias per channel, or per element of a vector. The output may be the input.
#pragma once

#include "nn/cpu/feature_map.h"

namespace zeph {

enum : QvrtStatus { QVRT_ERR_SCALE_NULL = 626, QVRT_ERR_SCALE_SIZE = 628 };

struct QvrtScaleLayer {
  int32_t iBiasTerm = 0;  ///< 1: the bias is added
  QvrtVect stScaleData;
  QvrtVect stBiasData;
};

/// With a fused multiply-add; the plain twin rounds twice.
QvrtStatus qvScale_neon(const QvrtImg& input, const QvrtScaleLayer& layer, const QvrtImg& output);
QvrtStatus qvScale_c(const QvrtImg& input, const QvrtScaleLayer& layer, const QvrtImg& output);

}  // namespace zeph
