// Lrn, InstanceNorm and GroupNorm.
#include "nn/opencl/layers/codes.h"
#include "nn/opencl/layers/executors.h"
#include "nn/opencl/layers/tiles.h"
#include "nn/opencl/pool.h"

namespace zeph {
namespace {

constexpr QvrtClLauncher kLrnSquare = {"qvLrnSquareKernel"};
constexpr QvrtClLauncher kLrnAcross = {"qvLrnAcrossKernel"};
constexpr QvrtClWindowKernel kLrnWithin[] = {
    {QvrtClWindow::Square(3), {"qvLrnWithin3Kernel"}},
    {QvrtClWindow::Square(5), {"qvLrnWithin5Kernel"}},
    {QvrtClWindow::Square(7), {"qvLrnWithin7Kernel"}},
};

struct Steps {
  QvrtClSlot mean;
  QvrtClSlot centre;
  QvrtClSlot divisor;
  QvrtClSlot apply;
};

constexpr Steps kInstanceSteps = {"qvInstNormMeanKernel", "qvInstNormDiffKernel", "qvInstNormDivisorKernel",
                                  "qvInstNormApplyKernel"};
constexpr Steps kGroupSteps = {"qvGroupMeanKernel", "qvGroupCentreKernel", "qvGroupDivisorKernel",
                               "qvGroupNormOutKernel"};
constexpr QvrtClWorkSize kLocal = {4, 8, 8};
constexpr int32_t kLargestGroup = 256;  // the kernels' local memory

/// `planeValues` sizes the work groups of the two reductions.
QvrtStatus Normalise(QvrtClNetCtx& ctx, const Steps& steps, const QvrtClNormalisation& layer, int32_t groups,
                     int32_t planeValues, const QvrtClTensor& in, const QvrtClTensor& out) {
  const int32_t groupChannels = in.channels / groups;
  const int32_t items = qvReductionGroupCL(planeValues, kLargestGroup);
  const auto reduce = [&](QvrtClSlot slot, const QvrtClArgument& image, const QvrtClMem& results) {
    return qvLaunchCL(ctx, slot, {items, groups}, {items},
                      {image, results, groupChannels, layer.fEpsilon, qvSidesCL(in)});
  };
  RETURN_IF_FAILED(reduce(steps.mean, in, layer.meanBuffer));
  RETURN_IF_FAILED(qvLaunchTilesCL(ctx, {steps.centre, kLocal}, out, in, layer.meanBuffer, layer.centredImage,
                                   layer.squaredImage, groupChannels));
  RETURN_IF_FAILED(reduce(steps.divisor, layer.squaredImage, layer.divisorBuffer));
  return qvLaunchTilesCL(ctx, {steps.apply, kLocal}, out, layer.centredImage, layer.divisorBuffer, out, layer.stA,
                         layer.stB, groupChannels);
}

}  // namespace

QvrtStatus qvLrnLayer_cl(QvrtClNetCtx& ctx, const QvrtClLrnLayer& layer, const QvrtClTensor& in,
                         const QvrtClTensor& out) {
  const QvrtClLauncher* kernel =
      layer.enNormRegion == 0 ? &kLrnAcross : qvFindKernelCL(kLrnWithin, QvrtClWindow::Square(layer.iLocalSize));
  if (!kernel || layer.iLocalSize < 1) return QVRT_CL_ERR_GEOMETRY;
  QvrtClScratch squares;
  RETURN_IF_FAILED(squares.borrow(ctx, layer.uTmpTag, in));
  RETURN_IF_FAILED(qvLaunchTilesCL(ctx, kLrnSquare, in, in, squares, 0.f, 0.f));
  return qvLaunchTilesCL(ctx, *kernel, out, in, squares, out, layer.fLrnAlpha, layer.fLrnBeta, layer.iLocalSize);
}

QvrtStatus qvInstanceNormLayer_cl(QvrtClNetCtx& ctx, const QvrtClInstanceNormLayer& layer, const QvrtClTensor& in,
                                  const QvrtClTensor& out) {
  if (!qvHasDistinctImagesCL(in, out)) return QVRT_CL_ERR_OPERAND;
  return Normalise(ctx, kInstanceSteps, layer, in.channels, in.planeSize(), in, out);
}

QvrtStatus qvGroupNormLayer_cl(QvrtClNetCtx& ctx, const QvrtClGroupNormLayer& layer, const QvrtClTensor& in,
                               const QvrtClTensor& out) {
  if (layer.iGroup < 1 || in.channels % layer.iGroup != 0) return QVRT_CL_ERR_GEOMETRY;
  return Normalise(ctx, kGroupSteps, layer, layer.iGroup, in.height * in.width, in, out);
}

}  // namespace zeph
