// The ways to compute one group of a convolution that has passed vlmParamCheck. They agree to float rounding.
#pragma once

#include "nn/cpu/conv/convolution.h"

namespace zeph {

/// The channels of one group, with their weights.
struct QvrtConvPart {
  QvrtImg input;
  const float* weights = nullptr;
  const float* bias = nullptr;  ///< null for none
  QvrtImg output;
};

/// Temporaries, made on first use. The groups of a layer all have one shape, so they share them.
struct QvrtConvScratch {
  QvrtScratchImg bordered;
  QvrtScratchImg columns;
};

/// The output size along one axis of a (padded) input. The stride is at least 1.
constexpr int64_t qvConvOutputSide(int64_t side, int64_t kernel, int64_t stride, int64_t dilation) {
  return (side - (kernel - 1) * dilation - 1) / stride + 1;
}

/// Chooses among the paths below.
QvrtStatus qvConvDispatch_neon(const QvrtConvPart& part, const QvrtConvParam& param, QvrtConvScratch& scratch);

/// For square kernels with equal strides and equal dilations up to 8. Falls back to the column matrix.
QvrtStatus qvConvTableKernels_neon(const QvrtConvPart& part, const QvrtConvParam& param, QvrtConvScratch& scratch);

/// For kernels of one row or one column. Falls back to the column matrix.
QvrtStatus qvConvShapeKernels_neon(const QvrtConvPart& part, const QvrtConvParam& param, QvrtConvScratch& scratch);

/// Any shape, as the product of the weights with the column matrix, which `scratch` must already hold: a plane of the
/// output's size for each input channel and tap.
QvrtStatus qvConvColumnGemm_neon(const QvrtConvPart& part, const QvrtConvParam& param, QvrtConvScratch& scratch);

/// Any shape, slowly, without a column matrix.
QvrtStatus qvConvDirect_c(const QvrtConvPart& part, const QvrtConvParam& param, QvrtConvScratch& scratch);

}  // namespace zeph
