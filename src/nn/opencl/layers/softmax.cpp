#include "nn/opencl/layers/codes.h"
#include "nn/opencl/layers/executors.h"
#include "nn/opencl/layers/tiles.h"

namespace zeph {
namespace {

constexpr QvrtClLauncher kByAxis[] = {
    {"qvSoftmaxVectorKernel", {8}}, {"qvSoftmax2DHeightKernel", {8, 8}}, {"qvSoftmax2DWidthKernel", {8, 8}},
    {"qvSoftmaxChannelKernel"},     {"qvSoftmaxHeightKernel"},           {"qvSoftmaxWidthKernel"},
};

}  // namespace

QvrtStatus qvSoftmaxLayer_cl(QvrtClNetCtx& ctx, const QvrtClSoftmaxLayer& layer, const QvrtClTensor& in,
                             const QvrtClTensor& out) {
  const std::optional<QvrtClAxis> axis = qvDecodeAxisCL(layer.iAxisCode, in.dims);
  if (!axis || !qvIsSameTensorShapeCL(in, out)) return QVRT_CL_ERR_SOFTMAX;
  return qvLaunchTilesCL(ctx, kByAxis[axis->kernel], out, in, out, axis->offset(1));
}

}  // namespace zeph
