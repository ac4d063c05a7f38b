// The Deconv layer, a transposed convolution.
#pragma once

#include "nn/cpu/feature_map.h"

namespace zeph {

enum : QvrtStatus {
  QVRT_ERR_DECONV_BUFFER = 531,  ///< missing data, or no memory
  QVRT_ERR_DECONV_PARAM = 532,
};

struct QvrtDeconvLayer {
  int32_t iKnlSize_h = 0;
  int32_t iKnlSize_w = 0;
  int32_t iStride_h = 0;
  int32_t iStride_w = 0;
  int32_t iDilation_h = 0;
  int32_t iDilation_w = 0;
  int32_t iBiasTerm = 0;  ///< 1: the bias is added. The direct path takes any value but 0 for that.
  int32_t iGroupNum = 0;
  int32_t iFramework = 0;  ///< 170 or 187
  QvrtPad stPad;           ///< iPadFlag 1: the pads are cut off the full-size result
  QvrtMat stKnlMat;        ///< [output channel][input channel of its group][row][column], for every framework
  QvrtVect stBiasData;
};

/// The full size is (input - 1) x stride + (kernel - 1) x dilation + 1. The output must have that size, less the pads
/// if iPadFlag is 1. Undilated shapes without a specialised kernel take the pads off whatever the flag says.
QvrtStatus qvDeconvolution_neon(const QvrtImg& input, const QvrtDeconvLayer& layer, const QvrtImg& output);

/// The direct path, which serves every shape.
QvrtStatus qvDeconvolution_c(const QvrtImg& input, const QvrtDeconvLayer& layer, const QvrtImg& output);

}  // namespace zeph
