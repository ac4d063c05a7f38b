// The Conv layer: two-dimensional convolution with padding, strides, dilations and groups.
#pragma once

#include "nn/cpu/feature_map.h"

namespace zeph {

/// The border copy's codes pass through as well.
enum : QvrtStatus {
  QVRT_ERR_CONV_NULL = 2,
  QVRT_ERR_CONV_MEMORY = 3,
  QVRT_ERR_CONV_PARAM = 4,
  QVRT_ERR_CONV_WHOLE_INPUT = 100,
  QVRT_ERR_COLUMNS_NULL = 514,
  QVRT_ERR_COLUMNS_MEMORY = 515,
};

struct QvrtConvParam {
  int32_t iKnlSize_h = 0;
  int32_t iKnlSize_w = 0;
  int32_t iStride_h = 0;
  int32_t iStride_w = 0;
  int32_t iDilation_h = 0;
  int32_t iDilation_w = 0;
  int32_t iBiasTerm = 0;    ///< 1: the bias is added
  int32_t iWholeInput = 0;  ///< 1: see qvConvWholeInput_neon
  int32_t iGroupNum = 0;
  QvrtPad stPad;     ///< widths other than 0 need iPadFlag 1
  QvrtMat stKnlMat;  ///< [output channel][input channel of its group][row][column]
  QvrtVect stBiasData;
};

/// Checks the layer against its images and convolves group by group. The output is apart from the input and has the
/// size (padded input - dilated kernel) / stride + 1. A dilated direction needs an odd kernel size.
QvrtStatus qvConvGroups_neon(const QvrtImg& input, const QvrtConvParam& param, const QvrtImg& output);

/// The checks of qvConvGroups_neon; logs the first that fails.
QvrtStatus vlmParamCheck(const QvrtImg& input, const QvrtConvParam& param, const QvrtImg& output);

/// One value per channel: the dot product of the plane with its own kernel of the same size, plus the bias. The output
/// is a vector or has a plane per channel. Strides, dilations, pads and groups play no part.
QvrtStatus qvConvWholeInput_neon(const QvrtImg& input, const QvrtConvParam& param, const QvrtImg& output);

}  // namespace zeph
