// The layers that map each value by itself: BN, Scale, Relu, Sigmoid, DropOut and ChannelOp.
#include "nn/opencl/layers/activation.h"

#include "nn/opencl/layers/codes.h"
#include "nn/opencl/layers/executors.h"
#include "nn/opencl/layers/tiles.h"

namespace zeph {
namespace {

struct KernelPair {
  QvrtClLauncher image;
  QvrtClLauncher vector;

  // The number of dimensions of the tensor passed in decides; the executors below pass the input,
  // not the output. DropOut and ChannelOp have one kernel for both shapes and so no pair.
  const QvrtClLauncher& of(const QvrtClTensor& tensor) const { return tensor.dims == 1 ? vector : image; }
};

constexpr KernelPair kBN = {{"qvBNImageKernel", {4, 8, 8}}, {"qvBNVectorKernel", {8}}};
constexpr KernelPair kScale = {{"qvScaleImageKernel", {4, 8, 8}}, {"qvScaleVectorKernel", {8}}};
constexpr KernelPair kRelu = {{"qvReluImageKernel", {4, 8, 8}}, {"qvReluVectorKernel", {4}}};
constexpr KernelPair kSigmoid = {{"qvSigmoidImageKernel", {4, 8, 8}}, {"qvSigmoidVectorKernel", {8}}};
constexpr QvrtClLauncher kDropOut = {"qvDropOutKernel"};
constexpr QvrtClLauncher kChannelOp = {"qvChannelOpKernel"};

// Asks for equality: an array that is too long is refused just like one that is too short.
bool Fits(const QvrtClParamBuf& array, const QvrtClTensor& in) { return array.count == in.parameterCount(); }

}  // namespace

QvrtStatus qvBNLayer_cl(QvrtClNetCtx& ctx, const QvrtClBNLayer& layer, const QvrtClTensor& in,
                        const QvrtClTensor& out) {
  // The buffers are tested before the counts, so a missing array and one of the wrong length give
  // different codes.
  if (!layer.stA.buffer || !layer.stB.buffer) return QVRT_CL_ERR_OPERAND;
  if (!Fits(layer.stA, in) || !Fits(layer.stB, in)) return QVRT_CL_ERR_BN_COUNT;
  return qvLaunchTilesCL(ctx, kBN.of(in), out, in, out, layer.stA, layer.stB);
}

QvrtStatus qvScaleLayer_cl(QvrtClNetCtx& ctx, const QvrtClScaleLayer& layer, const QvrtClTensor& in,
                           const QvrtClTensor& out) {
  // The bias buffer is required even if iHasBias is 0, because the kernel receives it in either
  // case; the zeros stored for a model without bias make that work.
  if (!layer.stScale.buffer || !layer.stBias.buffer || !qvHasDistinctImagesCL(in, out)) return QVRT_CL_ERR_SCALE_DATA;
  if (!Fits(layer.stScale, in) || !Fits(layer.stBias, in)) return QVRT_CL_ERR_SCALE_COUNT;
  return qvLaunchTilesCL(ctx, kScale.of(in), out, in, out, layer.stScale, layer.stBias);
}

QvrtStatus qvReluLayer_cl(QvrtClNetCtx& ctx, const QvrtClReluLayer& layer, const QvrtClTensor& in,
                          const QvrtClTensor& out) {
  // Plain Relu and the clamp need the slope array too, as the kernel gets slopes in every mode.
  if (!layer.stSlopes.buffer) return QVRT_CL_ERR_RELU_DATA;
  if (!qvHasDistinctImagesCL(in, out)) return QVRT_CL_ERR_OPERAND;
  if (!Fits(layer.stSlopes, in)) return QVRT_CL_ERR_RELU_SLOPES;
  // The mode itself is not sent. It reaches the kernel as slopes and a ceiling, which is 6 for
  // QVRT_CL_RELU_CLAMP_AT_SIX and otherwise the largest float, a limit that no finite value
  // exceeds.
  const QvrtClActivation relu(layer);
  return qvLaunchTilesCL(ctx, kRelu.of(in), out, in, out, relu.slopes, relu.ceiling);
}

QvrtStatus qvSigmoidLayer_cl(QvrtClNetCtx& ctx, const QvrtClSigmoidLayer&, const QvrtClTensor& in,
                             const QvrtClTensor& out) {
  if (!qvHasDistinctImagesCL(in, out)) return QVRT_CL_ERR_SIGMOID;
  // The two zeros hold argument positions. Leaving one out would move the grid, which is appended
  // after the arguments, to another index.
  return qvLaunchTilesCL(ctx, kSigmoid.of(in), out, in, out, 0.f, 0.f);
}

QvrtStatus qvDropOutLayer_cl(QvrtClNetCtx& ctx, const QvrtClDropOutLayer& layer, const QvrtClTensor& in,
                             const QvrtClTensor& out) {
  // The scale is an ordinary argument, so for a cached kernel a later change of fScale has no
  // effect.
  return qvLaunchTilesCL(ctx, kDropOut, out, in, out, layer.fScale, 0.f);
}

QvrtStatus qvChannelOpLayer_cl(QvrtClNetCtx& ctx, const QvrtClChannelOpLayer&, const QvrtClTensor& in,
                               const QvrtClTensor& out) {
  return qvLaunchTilesCL(ctx, kChannelOp, out, in, out, 0.f, 0.f);
}

}  // namespace zeph
