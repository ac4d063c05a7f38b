// The Normalize layer: divides by an L2 norm and multiplies by learned factors.
#pragma once

#include "nn/cpu/feature_map.h"

namespace zeph {

enum : QvrtStatus { QVRT_ERR_NORMALIZE_BUFFER = 819, QVRT_ERR_NORMALIZE_PARAM = 820 };

/// At least one of the two "across" flags is set.
struct QvrtNormalizeLayer {
  int32_t iIsAcrossSpatial = 0;
  int32_t iIsAcrossChannel = 0;
  float fEps = 0;                ///< added to the sum of squares
  int32_t iIsChannelShared = 0;  ///< one factor for all channels
  QvrtVect stScaleData;
};

/// The plain twin differs only in the order of its sums and products.
QvrtStatus qvNormalize_neon(const QvrtImg& input, const QvrtNormalizeLayer& layer, const QvrtImg& output);
QvrtStatus qvNormalize_c(const QvrtImg& input, const QvrtNormalizeLayer& layer, const QvrtImg& output);

}  // namespace zeph
