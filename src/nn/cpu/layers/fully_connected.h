// The FC layer.
#pragma once

#include "nn/cpu/feature_map.h"

namespace zeph {

enum : QvrtStatus { QVRT_ERR_FC = 132 };

struct QvrtFCLayer {
  int32_t iHasBias = 0;  ///< 1: the bias is added
  QvrtMat stWeightMat;   ///< a row per output, a column per input element (plane padding not counted)
  QvrtVect stBiasData;
};

/// The output is a vector apart from the input. The bias must have its length whatever iHasBias says, so a model's
/// layer without a bias is refused.
QvrtStatus qvFullyConnected_neon(const QvrtImg& input, const QvrtFCLayer& layer, const QvrtImg& output);
QvrtStatus qvFullyConnected_c(const QvrtImg& input, const QvrtFCLayer& layer, const QvrtImg& output);

}  // namespace zeph
