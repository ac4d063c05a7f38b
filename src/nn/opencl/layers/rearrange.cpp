// The layers that only move values: the reshapes, the transposes and the channel shuffles.
#include "nn/opencl/geometry.h"
#include "nn/opencl/layers/codes.h"
#include "nn/opencl/layers/executors.h"
#include "nn/opencl/layers/tiles.h"

namespace zeph {
namespace {

constexpr QvrtClLauncher kReshape = {"qvReshapeKernel"};
constexpr QvrtClLauncher kReshapeToVector = {"qvReshapeToVectorKernel"};
constexpr QvrtClLauncher kReshapeFromVector = {"qvReshapeFromVectorKernel"};
constexpr QvrtClLauncher kFlattenToVector = {"qvFlattenToVectorKernel", {4, 4, 4}};
constexpr QvrtClLauncher kFlattenImage = {"qvFlattenImageKernel", {4, 4, 4}};
constexpr QvrtClLauncher kPermute = {"qvPermuteKernel", {4, 4, 4}};
constexpr QvrtClLauncher kRepack = {"qvRepackKernel", {2}};
constexpr QvrtClLauncher kTranspose = {"qvTransposeKernel"};
constexpr QvrtClLauncher kTransposeHW = {"qvTransposeHWKernel"};
constexpr QvrtClLauncher kTranspose4 = {"qvTranspose4Kernel"};
constexpr QvrtClLauncher kSpaceToDepth = {"qvSpaceToDepthKernel"};
constexpr QvrtClLauncher kDepthToSpace = {"qvDepthToSpaceKernel"};
constexpr QvrtClLauncher kShuffleChannel = {"qvShuffleChannelKernel"};
constexpr QvrtClLauncher kChannelTranspose = {"qvChannelTransposeKernel"};
constexpr QvrtClLauncher kConcatTranspose = {"qvConcatTransposeKernel"};

constexpr int32_t kChannelsLastOrder = 3;

QvrtStatus Gather(QvrtClNetCtx& ctx, const QvrtClLauncher& kernel, const QvrtClTensor& in, const QvrtClTensor& out,
                  int32_t stride = 0) {
  return qvLaunchTilesCL(ctx, kernel, out, in, out, qvSidesCL(in), stride);
}

QvrtStatus TransposePlanes(QvrtClNetCtx& ctx, const QvrtClLauncher& kernel, const QvrtClTensor& in,
                           const QvrtClTensor& out) {
  if (!qvHasSameSidesCL(out, qvResizedCL(in, in.width, in.height))) return QVRT_CL_ERR_GEOMETRY;
  return Gather(ctx, kernel, in, out);
}

/// The channels of `first` are followed by those of `second`, as far as the output has more.
QvrtStatus TransposeChannels(QvrtClNetCtx& ctx, const QvrtClLauncher& kernel, int32_t rows, const QvrtClTensor& first,
                             const QvrtClTensor& second, const QvrtClTensor& out) {
  if (rows < 1 || out.channels % rows != 0) return QVRT_CL_ERR_GEOMETRY;
  return qvLaunchTilesCL(ctx, kernel, out, first, second, out, first.channels, rows);
}

bool HasOnePixel(const QvrtClTensor& tensor) { return tensor.height == 1 && tensor.width == 1; }

}  // namespace

QvrtStatus qvReshapeLayer_cl(QvrtClNetCtx& ctx, const QvrtClReshapeLayer&, const QvrtClTensor& in,
                             const QvrtClTensor& out) {
  return Gather(ctx, HasOnePixel(out) ? kReshapeToVector : HasOnePixel(in) ? kReshapeFromVector : kReshape, in, out);
}

QvrtStatus qvFlattenLayer_cl(QvrtClNetCtx& ctx, const QvrtClFlattenLayer& layer, const QvrtClTensor& in,
                             const QvrtClTensor& out) {
  const bool toVector = layer.iFirstAxis == 0;
  if (layer.iSecondAxis != 2 || !(toVector || (layer.iFirstAxis == 1 && HasOnePixel(in)))) {
    return QVRT_CL_ERR_FLATTEN_AXES;
  }
  // The kernel could do these too, but models have always been held to this rule.
  if (toVector && (in.width == 3 || (in.width == 1 && in.height % 2 != 0))) return QVRT_CL_ERR_FLATTEN;
  const QvrtStatus status = Gather(ctx, toVector ? kFlattenToVector : kFlattenImage, in, out);
  return status == QVRT_CL_ERR_FORWARD ? QVRT_CL_ERR_FLATTEN : status;
}

QvrtStatus qvPermuteLayer_cl(QvrtClNetCtx& ctx, const QvrtClPermuteLayer& layer, const QvrtClTensor& in,
                             const QvrtClTensor& out) {
  const bool hasDims = (in.dims == 3 && out.dims != 2) || (in.dims == 1 && out.dims == 3);
  return layer.iOrder == kChannelsLastOrder && hasDims ? Gather(ctx, kPermute, in, out) : QVRT_CL_ERR_PERMUTE;
}

QvrtStatus qvRepackLayer_cl(QvrtClNetCtx& ctx, const QvrtClRepackLayer& layer, const QvrtClTensor& in,
                            const QvrtClTensor& out) {
  return Gather(ctx, kRepack, in, out, layer.iStride);
}

QvrtStatus qvTransposeLayer_cl(QvrtClNetCtx& ctx, const QvrtClTransposeLayer&, const QvrtClTensor& in,
                               const QvrtClTensor& out) {
  return TransposePlanes(ctx, kTranspose, in, out);
}

QvrtStatus qvTransposeHWLayer_cl(QvrtClNetCtx& ctx, const QvrtClTransposeHWLayer& layer, const QvrtClTensor& in,
                                 const QvrtClTensor& out) {
  const bool runs = layer.iEnable == 1 && (layer.order == std::array{1, 2} || layer.order == std::array{2, 1});
  return runs ? TransposePlanes(ctx, kTransposeHW, in, out) : QVRT_CL_ERR_GEOMETRY;
}

QvrtStatus qvTranspose4Layer_cl(QvrtClNetCtx& ctx, const QvrtClTranspose4Layer& layer, const QvrtClTensor& in,
                                const QvrtClTensor& out) {
  return layer.order[0] == 1 && layer.order[3] == 1 ? TransposePlanes(ctx, kTranspose4, in, out) : QVRT_CL_ERR_GEOMETRY;
}

QvrtStatus qvSpaceDepthLayer_cl(QvrtClNetCtx& ctx, const QvrtClSpaceDepthLayer& layer, const QvrtClTensor& in,
                                const QvrtClTensor& out) {
  const bool toDepth = layer.iMode == 0;
  const QvrtClTensor& space = toDepth ? in : out;
  const QvrtClTensor& depth = toDepth ? out : in;
  if (space.height != 2 * depth.height || space.width != 2 * depth.width || depth.channels != 4 * space.channels) {
    return QVRT_CL_ERR_FORWARD;
  }
  return Gather(ctx, toDepth ? kSpaceToDepth : kDepthToSpace, in, out);
}

QvrtStatus qvShuffleChannelLayer_cl(QvrtClNetCtx& ctx, const QvrtClShuffleChannelLayer& layer, const QvrtClTensor& in,
                                    const QvrtClTensor& out) {
  return TransposeChannels(ctx, kShuffleChannel, layer.iGroup, in, in, out);
}

QvrtStatus qvChannelTransposeLayer_cl(QvrtClNetCtx& ctx, const QvrtClChannelTransposeLayer& layer,
                                      const QvrtClTensor& in, const QvrtClTensor& out) {
  return TransposeChannels(ctx, kChannelTranspose, layer.iTransposeHgt, in, in, out);
}

QvrtStatus qvConcatTransposeLayer_cl(QvrtClNetCtx& ctx, const QvrtClChannelTransposeLayer& layer,
                                     QvrtClTensorList inputs, const QvrtClTensor& out) {
  if (inputs[0].dims != 3) return QVRT_CL_ERR_SLICE;
  return TransposeChannels(ctx, kConcatTranspose, layer.iTransposeHgt, inputs[0], inputs[1], out);
}

}  // namespace zeph
