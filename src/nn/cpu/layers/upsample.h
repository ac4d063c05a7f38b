// The UpSample layer: nearest-neighbour enlargement, times a factor per channel.
#pragma once

#include "nn/cpu/feature_map.h"

namespace zeph {

enum : QvrtStatus {
  QVRT_ERR_UPSAMPLE = 100,      ///< from the generic and the 2 x 2 kernel
  QVRT_ERR_UPSAMPLE_WIDE = -1,  ///< from the wider ones
};

struct QvrtUpSampleLayer {
  int32_t iStrideWth = 0;
  int32_t iStrideHgt = 0;
  QvrtVect stScaleData;  ///< one factor, or one per channel
};

/// The output has the input's channels and exactly its size times the strides. All kernels give the same values.
QvrtStatus qvUpSampling_c(const QvrtImg& input, int strideX, int strideY, const QvrtVect& scale, const QvrtImg& output);
QvrtStatus qvUpSampling2x2_neon(const QvrtImg& input, const QvrtVect& scale, const QvrtImg& output);
QvrtStatus qvUpSampling4x4_neon(const QvrtImg& input, const QvrtVect& scale, const QvrtImg& output);
QvrtStatus qvUpSampling8x8_neon(const QvrtImg& input, const QvrtVect& scale, const QvrtImg& output);
QvrtStatus qvUpSampling16x16_neon(const QvrtImg& input, const QvrtVect& scale, const QvrtImg& output);

}  // namespace zeph
