// Pooling and Unpooling.
#include "nn/opencl/geometry.h"
#include "nn/opencl/layers/border.h"
#include "nn/opencl/layers/codes.h"
#include "nn/opencl/layers/executors.h"
#include "nn/opencl/layers/tiles.h"

namespace zeph {
namespace {

enum : int32_t { kMaximum = 0, kAverage = 1 };

constexpr QvrtClWindowKernel kMaximumKernels[] = {
    {QvrtClWindow::Square(2, 1), {"qvMaxPool2x2S1Kernel"}}, {QvrtClWindow::Square(2, 2), {"qvMaxPool2x2S2Kernel"}},
    {QvrtClWindow::Square(3, 1), {"qvMaxPool3x3S1Kernel"}}, {QvrtClWindow::Square(3, 2), {"qvMaxPool3x3S2Kernel"}},
    {QvrtClWindow::Square(5, 1), {"qvMaxPool5x5S1Kernel"}},
};

constexpr QvrtClWindowKernel kAverageKernels[] = {
    {QvrtClWindow::Square(2, 2), {"qvAvePool2x2S2Kernel"}}, {QvrtClWindow::Square(3, 1), {"qvAvePool3x3S1Kernel"}},
    {QvrtClWindow::Square(3, 2), {"qvAvePool3x3S2Kernel"}}, {QvrtClWindow::Square(4, 1), {"qvAvePool4x4S1Kernel"}},
    {QvrtClWindow::Square(7, 1), {"qvAvePool7x7S1Kernel"}}, {{5, 4, 4, 4}, {"qvAvePool5x4S4Kernel"}},
};

// By method.
constexpr QvrtClLauncher kGlobalToImage[] = {{"qvGlobalMaxPoolKernel", {1, 1, 8}},
                                             {"qvGlobalAvePoolKernel", {1, 1, 8}}};
constexpr QvrtClLauncher kGlobalToVector[] = {{"qvGlobalMaxPoolVectorKernel", {8}},
                                              {"qvGlobalAvePoolVectorKernel", {8}}};

constexpr QvrtClLauncher kUnpool = {"qvUnpool2x2Kernel", kQvrtClAnyLocalSize};

QvrtStatus PoolGlobally(QvrtClNetCtx& ctx, int32_t method, const QvrtClTensor& in, const QvrtClTensor& out) {
  const bool toImage = out.dims == 3;
  const bool hasValuePerPlane = out.count() == in.channels && (toImage ? out.channels : out.width) == in.channels;
  if ((method != kMaximum && method != kAverage) || !hasValuePerPlane) return QVRT_CL_ERR_POOLING;
  return qvLaunchTilesCL(ctx, (toImage ? kGlobalToImage : kGlobalToVector)[method], out, in, out, qvSidesCL(in));
}

/// The border that makes the input as large as what the windows cover.
QvrtPad CoveringBorder(const QvrtPad& declared, const QvrtClPoolingExtent& extent, const QvrtClTensor& in) {
  QvrtPad pad = declared.iPadFlag == 1 ? declared : QvrtPad{.enPadType = QVRT_PAD_REPLICATE, .iPadFlag = 1};
  pad.iPadBottom = extent.coveredHeight - pad.iPadTop - in.height;
  pad.iPadRight = extent.coveredWidth - pad.iPadLeft - in.width;
  return pad;
}

}  // namespace

QvrtStatus qvPoolingLayer_cl(QvrtClNetCtx& ctx, const QvrtClPoolingLayer& layer, const QvrtClTensor& in,
                             const QvrtClTensor& out) {
  if (layer.iIsGlobalPool == 1) return PoolGlobally(ctx, layer.enPoolType, in, out);
  const QvrtClPoolingExtent extent = qvPoolingExtentCL(layer, in);
  if (!qvHasSameSidesCL(out, qvResizedCL(in, extent.outHeight, extent.outWidth))) return QVRT_CL_ERR_POOLING;

  const QvrtClLauncher* maximum = qvFindKernelCL(kMaximumKernels, layer.window);
  const QvrtClLauncher* average = qvFindKernelCL(kAverageKernels, layer.window);
  if (!maximum && !average) return QVRT_CL_ERR_POOLING_WINDOW;
  const QvrtClLauncher* kernel = layer.enPoolType == kMaximum   ? maximum
                                 : layer.enPoolType == kAverage ? average
                                                                : nullptr;
  if (!kernel) return QVRT_CL_ERR_POOLING;

  QvrtClScratch padded;
  if (extent.coveredHeight > in.height || extent.coveredWidth > in.width) {
    RETURN_IF_FAILED(qvBorrowPaddedCL(ctx, layer.uTmpTag, CoveringBorder(layer.stPoolPad, extent, in), in, padded));
  }
  const QvrtClTensor& source = padded.image ? padded : in;
  return qvLaunchTilesCL(ctx, *kernel, out, source, out);
}

QvrtStatus qvUnpoolingLayer_cl(QvrtClNetCtx& ctx, const QvrtClUnpoolingLayer& layer, QvrtClTensorList inputs,
                               const QvrtClTensor& out) {
  if (layer.windowAndStride != std::array{2, 2, 2, 2}) return QVRT_CL_ERR_POOLING_WINDOW;
  return qvLaunchTilesCL(ctx, kUnpool, out, inputs[0], inputs[1], out, qvSidesCL(inputs[0]), qvSidesCL(inputs[1]));
}

}  // namespace zeph
