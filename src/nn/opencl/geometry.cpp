#include "nn/opencl/geometry.h"

#include <cmath>

#include "base/numeric.h"

namespace zeph {
namespace {

int32_t FullSide(int32_t input, int32_t kernel, int32_t stride, int32_t dilation) {
  return SaturateCast<int32_t>(int64_t{input - 1} * stride + int64_t{dilation} * (kernel - 1) + 1);
}

int32_t PoolingSteps(int32_t padded, int32_t kernel, int32_t stride) {
  return SaturateCast<int32_t>(std::ceil(static_cast<float>(padded - kernel) / static_cast<float>(stride)));
}

}  // namespace

bool qvHasBuiltInPaddingCL(const QvrtClWindow& window, int32_t group, const QvrtPad& pad, const QvrtClTensor& in,
                           const QvrtClTensor& out) {
  if (group != in.channels || out.channels % group != 0) return false;
  if (pad.iPadFlag == 1 && (pad.enPadType != QVRT_PAD_CONSTANT || pad.fPadValue != 0)) return false;
  const auto is = [&](int32_t kernel, int32_t stride, int32_t before, int32_t after) {
    return window == QvrtClWindow::Square(kernel, stride) && pad.iPadTop == before && pad.iPadLeft == before &&
           pad.iPadBottom == after && pad.iPadRight == after;
  };
  return is(3, 1, 1, 1) || is(3, 2, 0, 1) || is(5, 1, 2, 2) || is(5, 2, 1, 2);
}

QvrtClTensor qvFullDeconvShapeCL(const QvrtClWindow& window, const QvrtClTensor& in, const QvrtClTensor& out) {
  return qvResizedCL(out, FullSide(in.height, window.iKernelHgt, window.iStrideHgt, window.iDilationHgt),
                     FullSide(in.width, window.iKernelWth, window.iStrideWth, window.iDilationWth));
}

QvrtPad qvDeconvAsConvPadCL(const QvrtPad& crop) {
  const QvrtPad cut = crop.iPadFlag == 1 ? crop : QvrtPad{};
  return {2 - cut.iPadTop, 2 - cut.iPadBottom, 2 - cut.iPadLeft, 2 - cut.iPadRight, QVRT_PAD_CONSTANT, 1, 0};
}

QvrtClPoolingExtent qvPoolingExtentCL(const QvrtClPoolingLayer& layer, const QvrtClTensor& in) {
  const QvrtClWindow& window = layer.window;
  const QvrtClTensor padded = layer.stPoolPad.iPadFlag == 1 ? qvPaddedCL(in, layer.stPoolPad) : in;
  const int32_t down = PoolingSteps(padded.height, window.iKernelHgt, window.iStrideHgt);
  const int32_t across = PoolingSteps(padded.width, window.iKernelWth, window.iStrideWth);
  return {down + 1, across + 1, window.iKernelHgt + window.iStrideHgt * down,
          window.iKernelWth + window.iStrideWth * across};
}

}  // namespace zeph
