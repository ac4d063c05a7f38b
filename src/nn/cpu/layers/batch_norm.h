// The BN layer: an affine map per channel, or per element of a vector. The output may be the input.
#pragma once

#include "nn/cpu/feature_map.h"

namespace zeph {

enum : QvrtStatus { QVRT_ERR_BN_NULL = 98, QVRT_ERR_BN_SIZE = 100 };

struct QvrtBNParam {
  QvrtVect stAData;  ///< added
  QvrtVect stBData;  ///< multiplies
};

/// B x + A with one rounding, over whole planes including their padding. Anything but an image counts as a vector.
QvrtStatus qvBatchNorm_neon(const QvrtImg& input, const QvrtBNParam& param, const QvrtImg& output);

}  // namespace zeph
