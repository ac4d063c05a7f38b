// Joining tensors and cutting them, two parts at a time: Concat, ChannelConcat and Slice.
#include "nn/opencl/layers/codes.h"
#include "nn/opencl/layers/executors.h"
#include "nn/opencl/layers/pairwise.h"
#include "nn/opencl/layers/tiles.h"

namespace zeph {
namespace {

// Indexed by QvrtClAxis::kernel, as is kSliceByAxis: 0 for vectors, 1 and 2 for two dimensions, 3
// to 5 for images. Both tables must keep the order that qvDecodeAxisCL numbers by, and kChannels
// relies on 3 being the channels.
constexpr QvrtClLauncher kConcatByAxis[] = {
    {"qvConcatVectorKernel", {8}}, {"qvConcat2DHeightKernel", {8, 8}}, {"qvConcat2DWidthKernel", {8, 8}},
    {"qvConcatChannelKernel"},     {"qvConcatHeightKernel"},           {"qvConcatWidthKernel"},
};

constexpr QvrtClLauncher kSliceByAxis[] = {
    {"qvSliceVectorKernel", {8}}, {"qvSlice2DHeightKernel", {1, 1}}, {"qvSlice2DWidthKernel", {8, 8}},
    {"qvSliceChannelKernel"},     {"qvSliceHeightKernel"},           {"qvSliceWidthKernel"},
};

constexpr QvrtClLauncher kChannelConcat = {"qvChannelConcatKernel"};
constexpr QvrtClAxis kChannels = {3, &QvrtClTensor::channels};

// Appends input k to what has been joined so far, one launch for each step. The layer type is a
// parameter because the two records have the same scratch tags but no common base.
template <typename Layer>
QvrtStatus Join(QvrtClNetCtx& ctx, const QvrtClLauncher& kernel, const QvrtClAxis& axis, const Layer& layer,
                QvrtClTensorList inputs, const QvrtClTensor& out) {
  if (inputs.size() < 2) return QVRT_CL_ERR_CONCAT;
  const bool flushes = axis.kernel > kChannels.kernel;  // the rows and the columns of an image
  return qvFoldPairwiseCL(ctx, layer, inputs, out, [&](size_t k, const QvrtClTensor& soFar, QvrtClTensor& joined) {
    // The side is set before the launch because the scratch images have the full shape of the
    // output, while an early step fills only part of it. With 3 channels so far and 5 in input k,
    // `joined` gets 8 and the input starts at 3.
    joined.*axis.side = soFar.*axis.side + inputs[k].*axis.side;
    const QvrtStatus status =
        qvLaunchTilesCL(ctx, kernel, joined, soFar, inputs[k], joined, axis.offset(soFar.*axis.side));
    if (status == 0 && flushes) qvFlushCL(ctx);
    return status;
  });
}

}  // namespace

QvrtStatus qvConcatLayer_cl(QvrtClNetCtx& ctx, const QvrtClConcatLayer& layer, QvrtClTensorList inputs,
                            const QvrtClTensor& out) {
  const std::optional<QvrtClAxis> axis = qvDecodeAxisCL(layer.iAxisCode, inputs[0].dims);
  return axis ? Join(ctx, kConcatByAxis[axis->kernel], *axis, layer, inputs, out) : QVRT_CL_ERR_CONCAT;
}

QvrtStatus qvChannelConcatLayer_cl(QvrtClNetCtx& ctx, const QvrtClChannelConcatLayer& layer, QvrtClTensorList inputs,
                                   const QvrtClTensor& out) {
  return Join(ctx, kChannelConcat, kChannels, layer, inputs, out);
}

// Cuts one output after another off the front, so n outputs take n - 1 launches and the last
// launch writes two of them. Ten channels cut into 3, 5 and 2 leave 7 after the first launch, and
// the second splits these into 5 and 2.
QvrtStatus qvSliceLayer_cl(QvrtClNetCtx& ctx, const QvrtClSliceLayer& layer, const QvrtClTensor& in,
                           QvrtClTensorList outputs) {
  const std::optional<QvrtClAxis> axis = qvDecodeAxisCL(layer.iAxisCode, in.dims);
  if (!axis || outputs.size() < 2) return QVRT_CL_ERR_SLICE;
  QvrtClScratch between[2];
  // With two outputs the only launch writes both directly and no scratch image is needed.
  if (outputs.size() > 2) {
    RETURN_IF_FAILED(between[0].borrow(ctx, layer.uTmpTag, in));
    RETURN_IF_FAILED(between[1].borrow(ctx, layer.uTmpTag1, in));
  }
  QvrtClTensor source = in;
  for (size_t k = 0; k + 1 < outputs.size(); ++k) {
    const int32_t length = outputs[k].*axis->side;
    // The remainder alternates between the two scratch images, so that a launch does not write the
    // image it reads. `rest` is a copy, and changing its side leaves the scratch tensor and the
    // last output's record alone.
    QvrtClTensor rest = k + 2 == outputs.size() ? outputs.back() : between[(k + 1) % 2];
    rest.*axis->side = source.*axis->side - length;
    // The work items span the source, because the two parts together cover it.
    RETURN_IF_FAILED(qvLaunchTilesCL(ctx, kSliceByAxis[axis->kernel], source, source, outputs[k], rest,
                                     qvSidesCL(outputs[k]), qvSidesCL(rest), axis->offset(length)));
    source = rest;
  }
  return 0;
}

}  // namespace zeph
