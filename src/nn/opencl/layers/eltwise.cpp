#include <algorithm>

#include "nn/opencl/layers/activation.h"
#include "nn/opencl/layers/codes.h"
#include "nn/opencl/layers/executors.h"
#include "nn/opencl/layers/pairwise.h"
#include "nn/opencl/layers/tiles.h"

namespace zeph {
namespace {

constexpr QvrtClWorkSize kLocal = {4, 8, 8};
constexpr QvrtClLauncher kAdd = {"qvEltAddKernel", kLocal};
constexpr QvrtClLauncher kAddVector = {"qvEltAddVectorKernel", {8}};
constexpr QvrtClLauncher kWeightedAdd = {"qvEltWeightedAddKernel", kLocal};
constexpr QvrtClLauncher kSubtract = {"qvEltSubKernel", kLocal};
constexpr QvrtClLauncher kMaximum = {"qvEltMaxKernel", kLocal};
constexpr QvrtClLauncher kMultiply = {"qvEltMulKernel", kLocal};
constexpr QvrtClLauncher kMultiplyPlanes = {"qvEltMulChannelKernel", kLocal};
constexpr QvrtClLauncher kMultiplyGroups = {"qvEltMulGroupKernel", kLocal};
constexpr QvrtClLauncher kClip = {"qvEltClipKernel", kLocal};
constexpr QvrtClLauncher kMaxOfLines = {"qvEltWeightKernel", kLocal};
constexpr QvrtClLauncher kAddWithSlopes = {"qvEltAddReluSlopeKernel", kLocal};
constexpr QvrtClLauncher kAddAndClamp = {"qvEltAddReluClampKernel", kLocal};

/// Only the plain sum and the difference take later operands whose planes have other sides.
QvrtStatus Fold(QvrtClNetCtx& ctx, const QvrtClLauncher& kernel, const QvrtClEltwiseLayer& layer,
                QvrtClTensorList inputs, const QvrtClTensor& out) {
  const bool takesAnyPlanes = &kernel == &kAdd || &kernel == &kSubtract;
  const auto fits = [&](const QvrtClTensor& in) {
    return takesAnyPlanes ? in.channels == out.channels : qvHasSameSidesCL(in, out);
  };
  if (inputs.size() < 2) return QVRT_CL_ERR_ELTWISE;
  if (!std::all_of(inputs.begin(), inputs.end(), fits)) {
    return &kernel == &kMultiply ? QvrtStatus{QVRT_CL_ERR_GENERAL} : QVRT_CL_ERR_ELTWISE;
  }
  const auto weight = [&](size_t k) { return &kernel == &kWeightedAdd ? layer.coefficients[k] : 1.f; };
  return qvFoldPairwiseCL(ctx, layer, inputs, out, [&](size_t k, const QvrtClTensor& soFar, QvrtClTensor& result) {
    return qvLaunchTilesCL(ctx, kernel, result, soFar, inputs[k], result, qvSidesCL(inputs[k]),
                           k == 1 ? weight(0) : 1.f, weight(k));
  });
}

QvrtStatus Sum(QvrtClNetCtx& ctx, const QvrtClEltwiseLayer& layer, QvrtClTensorList inputs, const QvrtClTensor& out) {
  if (layer.coefficients.empty()) return Fold(ctx, out.dims == 1 ? kAddVector : kAdd, layer, inputs, out);
  if (layer.coefficients.size() != inputs.size()) return QVRT_CL_ERR_OPERAND;
  return Fold(ctx, kWeightedAdd, layer, inputs, out);
}

bool IsSingleValue(const QvrtClTensor& tensor) { return tensor.width == 1 && tensor.height == 1; }
bool IsPlane(const QvrtClTensor& tensor) { return tensor.width != 1 && tensor.height != 1; }

QvrtStatus Multiply(QvrtClNetCtx& ctx, const QvrtClEltwiseLayer& layer, QvrtClTensorList inputs,
                    const QvrtClTensor& out) {
  if (inputs.size() != 2) return Fold(ctx, kMultiply, layer, inputs, out);
  const bool isFirstWhole = qvHasSameSidesCL(inputs[0], out);
  const QvrtClTensor& whole = inputs[isFirstWhole ? 0 : 1];
  const QvrtClTensor& factor = inputs[isFirstWhole ? 1 : 0];

  if (IsSingleValue(factor) && IsPlane(whole) && factor.channels == whole.channels) {
    return qvLaunchTilesCL(ctx, kMultiplyPlanes, out, whole, factor, out, qvSidesCL(factor), 1.f, 1.f);
  }
  if (factor.width == whole.width && factor.height == whole.height && factor.channels != whole.channels) {
    if (whole.channels % factor.channels != 0) return QVRT_CL_ERR_GENERAL;
    return qvLaunchTilesCL(ctx, kMultiplyGroups, factor, factor, whole, out, out.channels);
  }
  // A single row or column counts as an attempt to broadcast, even between operands of one shape.
  return IsPlane(whole) ? Fold(ctx, kMultiply, layer, inputs, out) : QVRT_CL_ERR_GENERAL;
}

}  // namespace

QvrtStatus qvEltwiseLayer_cl(QvrtClNetCtx& ctx, const QvrtClEltwiseLayer& layer, QvrtClTensorList inputs,
                             const QvrtClTensor& out) {
  const auto coefficientCount = static_cast<int32_t>(layer.coefficients.size());
  switch (layer.iOperation) {
    case QVRT_CL_ELTWISE_SUM:
      return Sum(ctx, layer, inputs, out);
    case QVRT_CL_ELTWISE_DIFFERENCE:
      return Fold(ctx, kSubtract, layer, inputs, out);
    case QVRT_CL_ELTWISE_PRODUCT:
      return Multiply(ctx, layer, inputs, out);
    case QVRT_CL_ELTWISE_MAXIMUM:
      return Fold(ctx, kMaximum, layer, inputs, out);
    case QVRT_CL_ELTWISE_CLIP:
      if (coefficientCount < 2) return QVRT_CL_ERR_OPERAND;
      return qvLaunchTilesCL(ctx, kClip, out, inputs[0], out, layer.coefficients[0], layer.coefficients[1]);
    case QVRT_CL_ELTWISE_MAX_OF_LINES:
      if (layer.iSlopeNum < 1) return QVRT_CL_ERR_OPERAND;
      return qvLaunchTilesCL(ctx, kMaxOfLines, out, inputs[0], out, layer.stCoefficients, layer.iSlopeNum,
                             coefficientCount - layer.iSlopeNum);
    default:
      return QVRT_CL_ERR_ELTWISE;
  }
}

QvrtStatus qvEltwiseReluLayer_cl(QvrtClNetCtx& ctx, const QvrtClEltwiseLayer& layer, const QvrtClReluLayer& relu,
                                 QvrtClTensorList inputs, const QvrtClTensor& out) {
  if (layer.iOperation != QVRT_CL_ELTWISE_SUM) return QVRT_CL_ERR_ELTWISE;
  const QvrtClActivation activation(relu);
  return qvLaunchTilesCL(ctx, relu.hasSlopes() ? kAddWithSlopes : kAddAndClamp, out, inputs[0], inputs[1], out,
                         activation.slopes, activation.ceiling);
}

}  // namespace zeph
