#include "nn/opencl/geometry.h"
#include "nn/opencl/layers/activation.h"
#include "nn/opencl/layers/border.h"
#include "nn/opencl/layers/codes.h"
#include "nn/opencl/layers/convolution.h"
#include "nn/opencl/layers/executors.h"
#include "nn/opencl/layers/tiles.h"

namespace zeph {
namespace {

constexpr QvrtClWindow Square(int32_t side, int32_t stride) { return QvrtClWindow::Square(side, stride); }

constexpr QvrtClWorkSize kLocal = {4, 8, 8};

constexpr QvrtClWindowKernel kGeneral[] = {
    {Square(2, 2), {"qvDeconv2x2S2Kernel", kLocal}}, {Square(3, 3), {"qvDeconv3x3S3Kernel", {8, 4, 8}}},
    {Square(4, 1), {"qvDeconv4x4S1Kernel", kLocal}}, {Square(4, 2), {"qvDeconv4x4S2Kernel", kLocal}},
    {Square(4, 4), {"qvDeconv4x4S4Kernel", kLocal}}, {Square(8, 4), {"qvDeconv8x8S4Kernel", kLocal}},
    {Square(8, 8), {"qvDeconv8x8S8Kernel", kLocal}}, {Square(16, 8), {"qvDeconv16x16S8Kernel", kLocal}},
};

constexpr QvrtClWindowKernel kDepthwise[] = {
    {Square(2, 2), {"qvDeconvDw2x2S2Kernel", kLocal}},
    {Square(3, 2), {"qvDeconvDw3x3S2Kernel", kLocal}},  // only before a Relu
    {Square(4, 1), {"qvDeconvDw4x4S1Kernel", kLocal}},
    {Square(4, 2), {"qvDeconvDw4x4S2Kernel", kLocal}},
    {Square(4, 4), {"qvDeconvDw4x4S4Kernel", kLocal}},
    {Square(8, 4), {"qvDeconvDw8x8S4Kernel", kLocal}},
    {Square(8, 8), {"qvDeconvDw8x8S8Kernel", kLocal}},
    {Square(16, 8), {"qvDeconvDw16x16S8Kernel", kLocal}},
};

constexpr QvrtClWindowKernel kPaired[] = {{Square(4, 2), {"qvDeconvPair4x4S2Kernel", kLocal}}};

constexpr QvrtClWindowKernel kFused[] = {
    {Square(2, 2), {"qvDeconvRelu2x2S2Kernel", kLocal}},
    {Square(3, 2), {"qvDeconvRelu3x3S2Kernel", {8, 4, 8}}},
};

constexpr QvrtClLauncher kFromOnePixel = {"qvDeconv18x18S18Kernel", kLocal};
constexpr QvrtClLauncher kFromPadded = {"qvDeconv3x3S2Kernel", {8, 4, 8}};
constexpr QvrtPad kPaddedBorder = {1, 1, 4, 4, QVRT_PAD_CONSTANT, 1};

/// Whether each output channel is a group of its own, with so many inputs.
bool HasInputsPerOutput(int32_t count, const QvrtClDeconvLayer& layer, const QvrtClTensor& in,
                        const QvrtClTensor& out) {
  return layer.iGroup == out.channels && in.channels == count * layer.iGroup;
}

const QvrtClLauncher* ChooseKernel(const QvrtClDeconvLayer& layer, const QvrtClTensor& in, const QvrtClTensor& out) {
  if (HasInputsPerOutput(1, layer, in, out)) return qvFindKernelCL(kDepthwise, layer.window);
  if (HasInputsPerOutput(2, layer, in, out)) return qvFindKernelCL(kPaired, layer.window);
  if (layer.window == Square(18, 18) && in.height == 1 && in.width == 1) return &kFromOnePixel;
  return qvFindKernelCL(kGeneral, layer.window);
}

/// Launches the kernel, if there is one, and crops its result if the pads apply.
QvrtStatus Deconvolve(QvrtClNetCtx& ctx, const QvrtClLauncher* kernel, const QvrtClDeconvLayer& layer,
                      const QvrtClActivation& relu, const QvrtClTensor& in, const QvrtClTensor& out) {
  if (!kernel) return QVRT_CL_ERR_DECONV;
  const bool crops = layer.stPad.iPadFlag == 1;
  const QvrtPad inset = kernel == &kFromPadded ? kPaddedBorder : QvrtPad{};
  QvrtClScratch padded, full;
  if (inset.iPadFlag == 1) RETURN_IF_FAILED(qvBorrowPaddedCL(ctx, layer.uPadTag, inset, in, padded));
  if (crops) RETURN_IF_FAILED(full.borrow(ctx, layer.uFullTag, qvFullDeconvShapeCL(layer.window, in, out)));

  const QvrtClTensor& source = padded.image ? padded : in;
  const QvrtClTensor& target = crops ? full : out;
  RETURN_IF_FAILED(qvLaunchTilesCL(ctx, *kernel, target, source, target, layer.stWeights, layer.stBias, relu.slopes,
                                   relu.ceiling, qvSidesCL(source), inset.iPadLeft, inset.iPadTop, layer.iGroup));
  return crops ? qvCropBorder3D_cl(ctx, layer.stPad, full, out) : 0;
}

}  // namespace

QvrtStatus qvDeconvLayer_cl(QvrtClNetCtx& ctx, const QvrtClDeconvLayer& layer, const QvrtClTensor& in,
                            const QvrtClTensor& out) {
  if (layer.window == Square(3, 1)) {
    return qvConvolveCL(ctx, layer, qvDeconvAsConvPadCL(layer.stPad), layer.uFullTag, in, out);
  }
  return Deconvolve(ctx, layer.window == Square(3, 2) ? &kFromPadded : ChooseKernel(layer, in, out), layer, {}, in,
                    out);
}

QvrtStatus qvDeconvReluLayer_cl(QvrtClNetCtx& ctx, const QvrtClDeconvLayer& layer, const QvrtClReluLayer& relu,
                                const QvrtClTensor& in, const QvrtClTensor& out) {
  if (HasInputsPerOutput(2, layer, in, out)) return QVRT_CL_ERR_DECONV;
  if (!HasInputsPerOutput(1, layer, in, out)) {
    return Deconvolve(ctx, qvFindKernelCL(kFused, layer.window), layer, QvrtClActivation(relu), in, out);
  }
  QvrtClScratch linear;
  RETURN_IF_FAILED(linear.borrow(ctx, layer.uPadTag, out));
  RETURN_IF_FAILED(Deconvolve(ctx, qvFindKernelCL(kDepthwise, layer.window), layer, {}, in, linear));
  return qvReluLayer_cl(ctx, relu, linear, out);
}

}  // namespace zeph
