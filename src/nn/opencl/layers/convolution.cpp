/*
 * Runs Conv, alone or fused with a Relu, by looking up a kernel for the exact window and launching
 * it. Pads are either applied first, into a scratch image that then stands in for the input, or
 * left to a kernel of kSelfPadding. A depthwise kernel takes all channels in one launch; without
 * one, LaunchInParts goes through the groups one at a time. Weights in the whole-input form have a
 * path of their own. A window that no table holds ends in QVRT_CL_ERR_CONV.
 */
#include "nn/opencl/layers/convolution.h"

#include "base/numeric.h"
#include "nn/opencl/geometry.h"
#include "nn/opencl/layers/activation.h"
#include "nn/opencl/layers/border.h"
#include "nn/opencl/layers/codes.h"
#include "nn/opencl/layers/executors.h"
#include "nn/opencl/layers/tiles.h"

namespace zeph {
namespace {

constexpr QvrtClWindow Square(int32_t side, int32_t stride = 1, int32_t dilation = 1) {
  return QvrtClWindow::Square(side, stride, dilation);
}

// A window has to match in kernel, stride and dilation. In braces the height comes first: {1, 3}
// is one row of three columns, with stride and dilation 1.
constexpr QvrtClWindowKernel kGrouped[] = {
    {Square(1, 1), {"qvConv1x1S1Kernel", {16, 4, 16}}},
    {Square(1, 2), {"qvConv1x1S2Kernel", {2, 4, 16}}},
    {Square(2, 1), {"qvConv2x2S1Kernel"}},
    {Square(2, 2), {"qvConv2x2S2Kernel"}},
    {Square(3, 1), {"qvConv3x3S1Kernel"}},
    {Square(3, 2), {"qvConv3x3S2Kernel", {4, 4, 4}}},
    {Square(4, 1), {"qvConv4x4S1Kernel"}},
    {Square(4, 2), {"qvConv4x4S2Kernel", {4, 4, 8}}},
    {Square(5, 1), {"qvConv5x5S1Kernel", {4, 8, 8}}},
    {Square(5, 2), {"qvConv5x5S2Kernel", {4, 4, 4}}},
    {Square(7, 1), {"qvConv7x7S1Kernel"}},
    {Square(7, 2), {"qvConv7x7S2Kernel", {4, 8, 8}}},
    {Square(3, 1, 2), {"qvConv3x3D2Kernel"}},
    {Square(3, 1, 4), {"qvConv3x3D4Kernel", {4, 8, 8}}},
    {Square(3, 1, 8), {"qvConv3x3D8Kernel", {4, 8, 8}}},
    {Square(3, 1, 16), {"qvConv3x3D16Kernel", {4, 8, 8}}},
    {{1, 3}, {"qvConv1x3Kernel"}},
    {{3, 1}, {"qvConv3x1Kernel", {8, 4, 8}}},
    {{1, 5}, {"qvConv1x5Kernel"}},
    {{5, 1}, {"qvConv5x1Kernel"}},
    {{1, 7}, {"qvConv1x7Kernel"}},
    {{7, 1}, {"qvConv7x1Kernel"}},
};

// A depthwise window missing here still runs if kGrouped has it, but with a launch for each
// channel.
constexpr QvrtClWindowKernel kDepthwise[] = {
    {Square(1, 1), {"qvConvDw1x1S1Kernel"}},
    {Square(1, 2), {"qvConvDw1x1S2Kernel"}},
    {Square(3, 1), {"qvConvDw3x3S1Kernel"}},
    {Square(3, 2), {"qvConvDw3x3S2Kernel"}},
    {Square(5, 1), {"qvConvDw5x5S1Kernel"}},
    {Square(5, 2), {"qvConvDw5x5S2Kernel"}},
    {Square(7, 1), {"qvConvDw7x7S1Kernel"}},
    {Square(7, 2), {"qvConvDw7x7S2Kernel"}},
    {Square(3, 1, 2), {"qvConvDw3x3D2Kernel"}},
    {Square(3, 1, 4), {"qvConvDw3x3D4Kernel", {4, 8, 8}}},
    {{1, 3}, {"qvConvDw1x3Kernel"}},
    {{3, 1}, {"qvConvDw3x1Kernel"}},
};

// Must have an entry for every window that qvHasBuiltInPaddingCL accepts, since qvConvolveCL does
// not fall back to another table after that test.
constexpr QvrtClWindowKernel kSelfPadding[] = {
    {Square(3, 1), {"qvConvDw3x3S1PadKernel"}},
    {Square(3, 2), {"qvConvDw3x3S2PadKernel"}},
    {Square(5, 1), {"qvConvDw5x5S1PadKernel"}},
    {Square(5, 2), {"qvConvDw5x5S2PadKernel"}},
};

// Shorter than kGrouped: 2 x 2, 4 x 4, 5 x 5 with stride 1 and 1 x 5, among others, are absent.
// There is no fallback to an unfused kernel, so fusing such a layer makes it fail.
constexpr QvrtClWindowKernel kFusedGrouped[] = {
    {Square(1, 1), {"qvConvRelu1x1S1Kernel", {16, 4, 16}}},
    {Square(1, 2), {"qvConvRelu1x1S2Kernel", {4, 8, 4}}},
    {Square(3, 1), {"qvConvRelu3x3S1Kernel"}},
    {Square(3, 2), {"qvConvRelu3x3S2Kernel", {4, 4, 4}}},
    {Square(5, 2), {"qvConvRelu5x5S2Kernel", {4, 4, 4}}},
    {Square(7, 1), {"qvConvRelu7x7S1Kernel"}},
    {Square(7, 2), {"qvConvRelu7x7S2Kernel", {16, 1, 16}}},
    {Square(3, 1, 2), {"qvConvRelu3x3D2Kernel"}},
    {Square(3, 1, 4), {"qvConvRelu3x3D4Kernel", {4, 8, 8}}},
    {Square(3, 1, 8), {"qvConvRelu3x3D8Kernel", {4, 8, 8}}},
    {{1, 3}, {"qvConvRelu1x3Kernel"}},
    {{3, 1}, {"qvConvRelu3x1Kernel", {8, 4, 8}}},
};

constexpr QvrtClLauncher kFusedInSixes = {"qvConvRelu1x1S1C6Kernel", {16, 4, 16}};

constexpr QvrtClWindowKernel kFusedDepthwise[] = {
    {Square(1, 1), {"qvConvReluDw1x1S1Kernel"}},
    {Square(1, 2), {"qvConvReluDw1x1S2Kernel"}},
    {Square(3, 1), {"qvConvReluDw3x3S1Kernel"}},
    {Square(3, 2), {"qvConvReluDw3x3S2Kernel"}},
    {Square(5, 2), {"qvConvReluDw5x5S2Kernel"}},
    {Square(7, 1), {"qvConvReluDw7x7S1Kernel"}},
    {Square(7, 2), {"qvConvReluDw7x7S2Kernel"}},
    {Square(3, 1, 2), {"qvConvReluDw3x3D2Kernel"}},
    {Square(3, 1, 4), {"qvConvReluDw3x3D4Kernel"}},
    {{1, 3}, {"qvConvReluDw1x3Kernel"}},
    {{3, 1}, {"qvConvReluDw3x1Kernel"}},
};

constexpr QvrtClLauncher kWholeInput = {"qvConvDwGlobalKernel", {8}};

/// Cuts the channels into `parts` and launches the kernel, if there is one, for each.
QvrtStatus LaunchInParts(QvrtClNetCtx& ctx, const QvrtClLauncher* kernel, int32_t parts, const QvrtClFilter& filter,
                         const QvrtClActivation& relu, QvrtClTensor source, QvrtClTensor out) {
  if (!kernel) return QVRT_CL_ERR_CONV;
  // `source` and `out` are copies, so the caller's tensors keep their channel counts while these
  // still refer to the whole images. With 32 channels in, 64 out and 2 parts, both launches map 16
  // to 32, at offsets 0 and 0, then 16 and 32. The parts must divide both counts, or the remainder
  // would be left out.
  source.channels /= parts;
  out.channels /= parts;
  for (int32_t part = 0; part < parts; ++part) {
    RETURN_IF_FAILED(qvLaunchTilesCL(ctx, *kernel, out, source, out, filter.stWeights, filter.stBias, relu.slopes,
                                     relu.ceiling, qvSidesCL(source), part * source.channels, part * out.channels));
  }
  return 0;
}

const QvrtClLauncher* qvConvKernelSelect_cl(const QvrtClWindow& window) { return qvFindKernelCL(kGrouped, window); }

const QvrtClLauncher* qvConvReluKernelSelect_cl(const QvrtClWindow& window, int32_t groupOutputs) {
  // Looks at the outputs of one group, not of the layer: 36 outputs in 3 groups are 12 each and go
  // in sixes, while 32 in one group use the table.
  return window == Square(1, 1) && groupOutputs % 6 == 0 ? &kFusedInSixes : qvFindKernelCL(kFusedGrouped, window);
}

QvrtStatus ConvolveWholeInput(QvrtClNetCtx& ctx, const QvrtClConvLayer& layer, const QvrtClTensor& in,
                              const QvrtClTensor& out) {
  // Nothing reads the padded copy, but it is a launch that the model's list of local sizes counts on.
  QvrtClScratch padded;
  // Leaves the copy out under the same condition as qvConvolveCL, which keeps the number of
  // launches equal for both weight forms.
  if (layer.stPad.iPadFlag == 1 && !qvHasBuiltInPaddingCL(layer.window, layer.iGroup, layer.stPad, in, out)) {
    RETURN_IF_FAILED(qvBorrowPaddedCL(ctx, layer.uPadTag, layer.stPad, in, padded));
  }
  // The kernel yields one value for each channel, so groups, input channels and output values must
  // agree.
  if (layer.iGroup == 1 || in.channels != layer.iGroup || out.parameterCount() != layer.iGroup) return QVRT_CL_ERR_CONV;
  // One work item handles four channels: 10 channels give a grid of 3, which a local size of 8
  // rounds up to 8 items. The last argument tells the kernel whether the output is a vector.
  return qvLaunchCL(ctx, kWholeInput.slot, {DivideRoundingUp(in.channels, 4)}, kWholeInput.local,
                    {in, out, layer.stWeights, layer.stBias, qvSidesCL(in), int32_t{out.dims == 1}});
}

}  // namespace

// Takes the shared QvrtClFilter, with pads and tag passed separately, so that it can also run a
// filter that does not come from a Conv record.
QvrtStatus qvConvolveCL(QvrtClNetCtx& ctx, const QvrtClFilter& filter, const QvrtPad& pad, uint32_t padTag,
                        const QvrtClTensor& in, const QvrtClTensor& out) {
  // Has to come before the padded copy, or the input would be padded twice. The empty activation
  // stands for no slopes and the largest float as ceiling.
  if (qvHasBuiltInPaddingCL(filter.window, filter.iGroup, pad, in, out)) {
    return LaunchInParts(ctx, qvFindKernelCL(kSelfPadding, filter.window), 1, filter, {}, in, out);
  }
  QvrtClScratch padded;
  if (pad.iPadFlag == 1) RETURN_IF_FAILED(qvBorrowPaddedCL(ctx, padTag, pad, in, padded));
  // The image is null unless it was borrowed above. `padded` lives at function scope because
  // `source` may refer to it until the last launch.
  const QvrtClTensor& source = padded.image ? padded : in;

  const bool isDepthwise = filter.iGroup != 1 && filter.iGroup == in.channels;
  // Falls through if the window has no depthwise kernel: 5 x 1 over 32 channels then takes 32
  // launches of one channel each.
  if (const QvrtClLauncher* kernel = isDepthwise ? qvFindKernelCL(kDepthwise, filter.window) : nullptr) {
    return LaunchInParts(ctx, kernel, 1, filter, {}, source, out);
  }
  return LaunchInParts(ctx, qvConvKernelSelect_cl(filter.window), filter.iGroup, filter, {}, source, out);
}

QvrtStatus qvConvLayer_cl(QvrtClNetCtx& ctx, const QvrtClConvLayer& layer, const QvrtClTensor& in,
                          const QvrtClTensor& out) {
  if (layer.iLayoutFlag == 1) return ConvolveWholeInput(ctx, layer, in, out);
  return qvConvolveCL(ctx, layer, layer.stPad, layer.uPadTag, in, out);
}

QvrtStatus qvConvReluLayer_cl(QvrtClNetCtx& ctx, const QvrtClConvLayer& layer, const QvrtClReluLayer& relu,
                              const QvrtClTensor& in, const QvrtClTensor& out) {
  QvrtClScratch padded;
  // Unlike qvConvolveCL, this path has no kernels that pad by themselves, so pads that apply
  // always cost a launch of their own.
  if (layer.stPad.iPadFlag == 1) RETURN_IF_FAILED(qvBorrowPaddedCL(ctx, layer.uPadTag, layer.stPad, in, padded));
  const QvrtClTensor& source = padded.image ? padded : in;
  const QvrtClActivation activation(relu);

  const int32_t groups = layer.iGroup;
  // The output must have one channel for each group as well. Eight channels in 8 groups with 16
  // outputs go group by group instead, from 1 channel to 2 in each of 8 launches.
  const bool isDepthwise = groups != 1 && groups == in.channels && groups == out.channels;
  if (const QvrtClLauncher* kernel = isDepthwise ? qvFindKernelCL(kFusedDepthwise, layer.window) : nullptr) {
    return LaunchInParts(ctx, kernel, 1, layer, activation, source, out);
  }
  return LaunchInParts(ctx, qvConvReluKernelSelect_cl(layer.window, out.channels / groups), groups, layer, activation,
                       source, out);
}

}  // namespace zeph
