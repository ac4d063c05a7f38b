// The size rules on which the planner and the executors have to agree.
#pragma once

#include "nn/opencl/layer_records.h"

namespace zeph {

/// The tensor's dims and channels with other sides, and without tag or image.
inline QvrtClTensor qvResizedCL(const QvrtClTensor& tensor, int32_t height, int32_t width) {
  return {tensor.dims, 0, tensor.channels, height, width};
}

/// Whatever `pad.iPadFlag` says.
inline QvrtClTensor qvPaddedCL(const QvrtClTensor& tensor, const QvrtPad& pad) {
  return qvResizedCL(tensor, tensor.height + pad.iPadTop + pad.iPadBottom, tensor.width + pad.iPadLeft + pad.iPadRight);
}

/// Whether a depthwise kernel of this shape pads by itself, with zeros. It does so even if the pads do not apply.
bool qvHasBuiltInPaddingCL(const QvrtClWindow& window, int32_t group, const QvrtPad& pad, const QvrtClTensor& in,
                           const QvrtClTensor& out);

/// A deconvolution's result before it is cropped.
QvrtClTensor qvFullDeconvShapeCL(const QvrtClWindow& window, const QvrtClTensor& in, const QvrtClTensor& out);

/// The border of the convolution that a 3 x 3 stride-1 deconvolution runs as. A side may be negative.
QvrtPad qvDeconvAsConvPadCL(const QvrtPad& crop);

struct QvrtClPoolingExtent {
  int32_t outHeight;  ///< both rounded up
  int32_t outWidth;
  int32_t coveredHeight;  ///< from the first window's start to the last one's end
  int32_t coveredWidth;
};

/// For window pooling.
QvrtClPoolingExtent qvPoolingExtentCL(const QvrtClPoolingLayer& layer, const QvrtClTensor& in);

}  // namespace zeph
