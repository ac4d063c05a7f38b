#include "nn/opencl/host_layers.h"
#include "nn/opencl/transfer.h"

namespace zeph {
namespace {

QvrtStatus Provide(Buffer<float>& buffer, size_t size) {
  return !buffer.empty() || buffer.allocateZeroed(size) == POK ? 0 : QVRT_ERR_DETECTION;
}

QvrtStatus ReadBack(const QvrtClEnv& env, const QvrtClTensor& tensor, Buffer<float>& values) {
  RETURN_IF_FAILED(Provide(values, tensor.count()));
  return qvReadImageCL(env, tensor, values.data(), tensor.width, ptrdiff_t{tensor.height} * tensor.width);
}

}  // namespace

QvrtStatus qvDetectionOutputLayer_cl(QvrtClNetCtx& ctx, QvrtClDetectionOutputLayer& layer, QvrtClTensorList inputs,
                                     const QvrtClTensor& out) {
  for (size_t i = 0; i < layer.hostInputs.size(); ++i)
    RETURN_IF_FAILED(ReadBack(*ctx.stEnv, inputs[i], layer.hostInputs[i]));
  RETURN_IF_FAILED(Provide(layer.hostOutput, out.count()));
  const auto& [location, confidence, priors] = layer.hostInputs;
  RETURN_IF_FAILED(qvSelectDetections({confidence.span(), location.span(), priors.span(), inputs[2].width}, layer,
                                      QvrtSideRounding::kAfterExponential, layer.hostOutput.span()));

  // The records go into the output's image like any other result, so that later layers can read them too.
  Plane<float> rows;
  if (rows.allocateZeroed({out.pitch(), out.height}) != POK) return QVRT_ERR_DETECTION;
  for (int y = 0; y < out.height; ++y) std::copy_n(&layer.hostOutput[y * out.width], out.width, rows.row(y));
  return qvWriteInputImageCL(*ctx.stEnv, rows.row(0), out);
}

}  // namespace zeph
