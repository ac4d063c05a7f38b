#include "nn/opencl/forward.h"

#include "base/numeric.h"
#include "nn/opencl/host_layers.h"
#include "nn/opencl/layers/executors.h"
#include "nn/opencl/pool.h"
#include "nn/opencl/transfer.h"

namespace zeph {
namespace {

/// The forward table: hands each type of layer, alone or fused, to its executor.
class StepRunner {
 public:
  StepRunner(QvrtClNet& net, const QvrtClStep& step, std::span<const NetImgInfCL> images)
      : net_(net), ctx_(net.stCtx), step_(step), images_(images) {}

  QvrtStatus operator()(QvrtClInpImgLayer& layer) {
    const NetImgInfCL* image = qvFindInputRecordCL(net_, images_, out());
    return image ? qvInpImgLayer_cl(ctx_, layer, *image, out()) : QVRT_CL_ERR_INPUT_NAME;
  }

  QvrtStatus operator()(QvrtClConvLayer& layer) {
    return isFused() ? qvConvReluLayer_cl(ctx_, layer, relu(), in(), out()) : run(qvConvLayer_cl, layer);
  }

  QvrtStatus operator()(QvrtClDeconvLayer& layer) {
    return isFused() ? qvDeconvReluLayer_cl(ctx_, layer, relu(), in(), out()) : run(qvDeconvLayer_cl, layer);
  }

  QvrtStatus operator()(QvrtClEltwiseLayer& layer) {
    return isFused() ? qvEltwiseReluLayer_cl(ctx_, layer, relu(), step_.inputs(), out())
                     : join(qvEltwiseLayer_cl, layer);
  }

  QvrtStatus operator()(QvrtClChannelConcatLayer& layer) {
    if (!isFused()) return join(qvChannelConcatLayer_cl, layer);
    return join(qvConcatTransposeLayer_cl, std::get<QvrtClChannelTransposeLayer>(step_.units[1].layer));
  }

  QvrtStatus operator()(QvrtClSliceLayer& layer) { return qvSliceLayer_cl(ctx_, layer, in(), step_.outputs()); }

  QvrtStatus operator()(QvrtClConcatLayer& layer) { return join(qvConcatLayer_cl, layer); }
  QvrtStatus operator()(QvrtClUnpoolingLayer& layer) { return join(qvUnpoolingLayer_cl, layer); }
  QvrtStatus operator()(QvrtClPriorBoxLayer& layer) { return join(qvPriorBoxLayer_cl, layer); }
  QvrtStatus operator()(QvrtClDetectionOutputLayer& layer) { return join(qvDetectionOutputLayer_cl, layer); }

  QvrtStatus operator()(QvrtClBNLayer& layer) { return run(qvBNLayer_cl, layer); }
  QvrtStatus operator()(QvrtClScaleLayer& layer) { return run(qvScaleLayer_cl, layer); }
  QvrtStatus operator()(QvrtClReluLayer& layer) { return run(qvReluLayer_cl, layer); }
  QvrtStatus operator()(QvrtClSigmoidLayer& layer) { return run(qvSigmoidLayer_cl, layer); }
  QvrtStatus operator()(QvrtClDropOutLayer& layer) { return run(qvDropOutLayer_cl, layer); }
  QvrtStatus operator()(QvrtClSoftmaxLayer& layer) { return run(qvSoftmaxLayer_cl, layer); }
  QvrtStatus operator()(QvrtClFCLayer& layer) { return run(qvFCLayer_cl, layer); }
  QvrtStatus operator()(QvrtClLrnLayer& layer) { return run(qvLrnLayer_cl, layer); }
  QvrtStatus operator()(QvrtClInstanceNormLayer& layer) { return run(qvInstanceNormLayer_cl, layer); }
  QvrtStatus operator()(QvrtClGroupNormLayer& layer) { return run(qvGroupNormLayer_cl, layer); }
  QvrtStatus operator()(QvrtClPoolingLayer& layer) { return run(qvPoolingLayer_cl, layer); }
  QvrtStatus operator()(QvrtClUpSampleLayer& layer) { return run(qvUpSampleLayer_cl, layer); }
  QvrtStatus operator()(QvrtClResizeBilinearLayer& layer) { return run(qvResizeBilinearLayer_cl, layer); }
  QvrtStatus operator()(QvrtClResizeAlignLayer& layer) { return run(qvResizeAlignLayer_cl, layer); }
  QvrtStatus operator()(QvrtClFlattenLayer& layer) { return run(qvFlattenLayer_cl, layer); }
  QvrtStatus operator()(QvrtClReshapeLayer& layer) { return run(qvReshapeLayer_cl, layer); }
  QvrtStatus operator()(QvrtClRepackLayer& layer) { return run(qvRepackLayer_cl, layer); }
  QvrtStatus operator()(QvrtClPermuteLayer& layer) { return run(qvPermuteLayer_cl, layer); }
  QvrtStatus operator()(QvrtClShuffleChannelLayer& layer) { return run(qvShuffleChannelLayer_cl, layer); }
  QvrtStatus operator()(QvrtClChannelTransposeLayer& layer) { return run(qvChannelTransposeLayer_cl, layer); }
  QvrtStatus operator()(QvrtClChannelOpLayer& layer) { return run(qvChannelOpLayer_cl, layer); }
  QvrtStatus operator()(QvrtClTransposeLayer& layer) { return run(qvTransposeLayer_cl, layer); }
  QvrtStatus operator()(QvrtClTransposeHWLayer& layer) { return run(qvTransposeHWLayer_cl, layer); }
  QvrtStatus operator()(QvrtClTranspose4Layer& layer) { return run(qvTranspose4Layer_cl, layer); }
  QvrtStatus operator()(QvrtClSpaceDepthLayer& layer) { return run(qvSpaceDepthLayer_cl, layer); }

 private:
  const QvrtClTensor& in() const { return step_.inputs().front(); }
  const QvrtClTensor& out() const { return step_.outputs().front(); }
  bool isFused() const { return step_.units.size() > 1; }
  const QvrtClReluLayer& relu() const { return std::get<QvrtClReluLayer>(step_.units[1].layer); }

  template <typename Executor, typename Layer>
  QvrtStatus run(Executor executor, Layer& layer) {
    return executor(ctx_, layer, in(), out());
  }

  template <typename Executor, typename Layer>
  QvrtStatus join(Executor executor, Layer& layer) {
    return executor(ctx_, layer, step_.inputs(), out());
  }

  const QvrtClNet& net_;
  QvrtClNetCtx& ctx_;
  const QvrtClStep& step_;
  std::span<const NetImgInfCL> images_;
};

QvrtStatus BindTensors(QvrtClNetCtx& ctx, const QvrtClStep& step) {
  for (QvrtClTensor& input : step.inputs()) RETURN_IF_FAILED(qvGetImgFromPoolCL(ctx, input));
  for (QvrtClTensor& output : step.outputs()) RETURN_IF_FAILED(qvGetImgFromPoolCL(ctx, output));
  return 0;
}

bool IsFloatType(uint32_t dataType) { return dataType == QVRT_NET_DATA_FLOAT || dataType == 68 || dataType == 84; }

QvrtStatus CopyFirstChannelAsBytes(const QvrtClEnv& env, const QvrtClTensor& tensor, const NetImgInfCL& out) {
  QvrtClMapping mapping(env, tensor);
  if (mapping.failed()) return QVRT_CL_ERR_IMAGE;
  for (int y = 0; y < tensor.height; ++y) {
    const float* values = mapping.row(0, y);
    uint8_t* bytes = static_cast<uint8_t*>(out.pvdImgData) + ptrdiff_t{y} * out.iImgPitch;
    for (int x = 0; x < tensor.width; ++x) bytes[x] = SaturateCast<uint8_t>(values[x]);
  }
  return mapping.unmap();
}

QvrtStatus qvCopyOutImgToHostCL(const QvrtClEnv& env, const QvrtClTensor& tensor, const NetImgInfCL& out) {
  if (!out.pvdImgData || out.iImgPitch < out.iImgWth || out.iImgPlane < int64_t{out.iImgPitch} * out.iImgHgt) {
    return QVRT_CL_ERR_FORWARD;
  }
  if (out.uiDataType == QVRT_NET_DATA_U8) return CopyFirstChannelAsBytes(env, tensor, out);
  if (!IsFloatType(out.uiDataType)) return QVRT_CL_ERR_FORWARD;
  return qvReadImageCL(env, tensor, static_cast<float*>(out.pvdImgData), out.iImgPitch, out.iImgPlane);
}

const QvrtClTensor* FindOutput(const QvrtClNet& net, const char* name) {
  const std::optional<uint32_t> id = qvGetImgIDByNameCL(name, net.pstOutNameTab);
  for (const QvrtClTensor* tensor : net.pstOutTens) {
    if (qvTagImageId(tensor->tag) == id) return tensor;
  }
  return nullptr;
}

QvrtStatus qvGetTheNetOutImgDataCL(const QvrtClNet& net, std::span<const NetImgInfCL> outputs) {
  if (net.pstOutTens.size() != outputs.size() || net.pstOutNameTab.size() != outputs.size()) return QVRT_CL_ERR_FORWARD;
  for (const NetImgInfCL& out : outputs) {
    const QvrtClTensor* tensor = FindOutput(net, out.szName);
    if (!tensor) return QVRT_CL_ERR_FORWARD;
    if (out.iImgChnl != tensor->channels || out.iImgHgt != tensor->height || out.iImgWth != tensor->width) {
      return QVRT_CL_ERR_OUTPUT_SHAPE;
    }
    if (qvCopyOutImgToHostCL(*net.stCtx.stEnv, *tensor, out) != 0) return QVRT_CL_ERR_FORWARD;
  }
  return 0;
}

}  // namespace

QvrtStatus qvNetForwardCL(QvrtClNet& net, std::span<const NetImgInfCL> inputs, std::span<const NetImgInfCL> outputs) {
  if (net.units.empty() || !net.units.front().as<QvrtClInpImgLayer>()) return QVRT_CL_ERR_FIRST_LAYER;
  QvrtClNetCtx& ctx = net.stCtx;
  ctx.iKernelCursor = 0;
  ctx.iLocalSizeCursor = 0;
  const bool binds = ctx.iForwardCount == 0;
  for (QvrtClImage& image : ctx.pstPoolImg) image.inUse = image.inUse && !binds;

  for (const QvrtClStep& step : net.steps) {
    if (binds) RETURN_IF_FAILED(BindTensors(ctx, step));
    RETURN_IF_FAILED(std::visit(StepRunner(net, step, inputs), step.units.front().layer));
    if (!binds) continue;
    for (const QvrtClTensor* tensor : step.lastReads) qvPutImgToPoolCL(*tensor);
  }
  RETURN_IF_FAILED(qvGetTheNetOutImgDataCL(net, outputs));
  ++ctx.iForwardCount;
  return 0;
}

}  // namespace zeph
