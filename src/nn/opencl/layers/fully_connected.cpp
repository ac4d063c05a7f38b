#include "base/numeric.h"
#include "nn/opencl/layers/activation.h"
#include "nn/opencl/layers/executors.h"
#include "nn/opencl/layers/tiles.h"

namespace zeph {
namespace {

constexpr QvrtClLauncher kFromVector = {"qvFCVectorKernel", {8}};
constexpr QvrtClLauncher kFromOneValue = {"qvFC1x1ToVectorKernel", {8}};
constexpr QvrtClLauncher kFromImage = {"qvFCImageToVectorKernel", {8}};
constexpr QvrtClLauncher kPerPixel = {"qvFCImageKernel"};
constexpr QvrtClSlot kIntoChannels = "qvFCReduceKernel";
constexpr int32_t kLargestGroup = 64;  // the kernel's local memory

const QvrtClLauncher& ChooseKernelIntoVector(const QvrtClTensor& in) {
  if (in.dims == 1) return kFromVector;
  return in.dims != 3 && in.height == 1 && in.width == 1 ? kFromOneValue : kFromImage;
}

}  // namespace

QvrtStatus qvFCLayer_cl(QvrtClNetCtx& ctx, const QvrtClFCLayer& layer, const QvrtClTensor& in,
                        const QvrtClTensor& out) {
  if (in.dims != 3 || out.dims != 3) {
    return qvLaunchTilesCL(ctx, ChooseKernelIntoVector(in), out, in, out, layer.stWeights, layer.stBias, qvSidesCL(in));
  }
  if (out.height == 1 && out.width == 1) {
    const int32_t group = qvReductionGroupCL(int64_t{in.channels} * in.planeSize(), kLargestGroup);
    return qvLaunchCL(ctx, kIntoChannels, {group, DivideRoundingUp(out.channels, 4)}, {group},
                      {in, out, layer.stWeights, layer.stBias, qvSidesCL(in), out.channels});
  }
  const QvrtClActivation none;  // this form is a 1 x 1 convolution
  return qvLaunchTilesCL(ctx, kPerPixel, out, in, out, layer.stWeights, layer.stBias, none.slopes, none.ceiling,
                         qvSidesCL(in), 0, 0);
}

}  // namespace zeph
