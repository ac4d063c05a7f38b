// The vectorised convolution kernels. Each computes a whole part from an input that already has its border and
// exactly fits the output: every value starts from the bias and takes the products in the order of the weights.
// No kernel reads outside the input's H x W values or writes outside the output's.
#pragma once

#include "nn/cpu/conv/paths.h"

namespace zeph {

using QvrtConvKernel = void (*)(const QvrtConvPart& part);

/// The square kernel of that size, stride and dilation, or null.
QvrtConvKernel qvFindConvTableKernel(int size, int stride, int dilation);

/// The kernel of one row or one column, for stride and dilation 1, or null.
QvrtConvKernel qvFindConvShapeKernel(int height, int width);

/// A 1 x 1 convolution that rounds each product before adding it: the product with a column matrix.
void qvConvColumnProduct(const QvrtConvPart& part);

}  // namespace zeph
