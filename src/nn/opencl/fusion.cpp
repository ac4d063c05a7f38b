#include "nn/opencl/fusion.h"

#include <algorithm>

#include "nn/opencl/geometry.h"

namespace zeph {
namespace {

using Units = std::span<const QvrtClLayerUnit>;
using Window = QvrtClWindow;

constexpr Window kFusedConvWindows[] = {
    {1, 3},
    {3, 1},
    Window::Square(1),
    Window::Square(1, 2),
    Window::Square(3),
    Window::Square(3, 2),
    Window::Square(3, 1, 2),
    Window::Square(3, 1, 4),
    Window::Square(3, 1, 8),
    Window::Square(5, 2),
    Window::Square(7),
    Window::Square(7, 2),
};

/// The shuffle is fused only with at least this many layers from its start to the end of the net.
constexpr size_t kLayersFromShuffle = 5;

bool HasId(const Vector<QvrtClTensor>& tensors, uint32_t id) {
  return std::any_of(tensors.begin(), tensors.end(),
                     [&](const auto& tensor) { return qvTagImageId(tensor.tag) == id; });
}

/// Whether the first layer's output is an image that serves the second layer alone, which keeps its shape.
bool FeedsOnlyNext(Units rest) {
  const QvrtClTensor& result = rest[0].outputs[0];
  const uint32_t id = qvTagImageId(result.tag);
  if (qvTagRole(result.tag) == kQvrtRoleNetOutput || !HasId(rest[1].inputs, id)) return false;
  if (result.dims == 1 || !qvIsSameTensorShapeCL(result, rest[1].inputs[0]) ||
      !qvIsSameTensorShapeCL(result, rest[1].outputs[0])) {
    return false;
  }
  for (size_t i = 2; i < rest.size() && !HasId(rest[i - 1].outputs, id); ++i) {
    if (HasId(rest[i].inputs, id)) return false;
  }
  return true;
}

bool AreTwoOfOneShape(const Vector<QvrtClTensor>& tensors) {
  return tensors.size() == 2 && qvHasSameSidesCL(tensors[0], tensors[1]);
}

bool TakesRelu(const QvrtClConvLayer& conv, const QvrtClLayerUnit& unit) {
  // The fused kernels have no built-in padding, and no padded copy is made for pads that do not apply.
  const bool needsBuiltInPadding =
      conv.stPad.iPadFlag != 1 &&
      qvHasBuiltInPaddingCL(conv.window, conv.iGroup, conv.stPad, unit.inputs[0], unit.outputs[0]);
  return conv.iLayoutFlag != 1 && !needsBuiltInPadding &&
         std::count(std::begin(kFusedConvWindows), std::end(kFusedConvWindows), conv.window) > 0;
}

bool TakesRelu(const QvrtClEltwiseLayer& eltwise, const QvrtClLayerUnit& unit) {
  switch (eltwise.iOperation) {
    case QVRT_CL_ELTWISE_SUM:
      return eltwise.coefficients.empty() && AreTwoOfOneShape(unit.inputs);
    case QVRT_CL_ELTWISE_PRODUCT:
    case QVRT_CL_ELTWISE_MAXIMUM:
      return false;
    default:
      return true;  // on purpose, although the fused executor refuses them
  }
}

bool TakesRelu(const QvrtClLayerUnit& unit) {
  if (const auto* conv = unit.as<QvrtClConvLayer>()) return TakesRelu(*conv, unit);
  if (const auto* eltwise = unit.as<QvrtClEltwiseLayer>()) return TakesRelu(*eltwise, unit);
  const auto* deconv = unit.as<QvrtClDeconvLayer>();
  return deconv && (deconv->window == Window::Square(2, 2) || deconv->window == Window::Square(3, 2));
}

bool StartsShuffle(Units rest) {
  return rest.size() >= kLayersFromShuffle && rest[0].as<QvrtClChannelConcatLayer>() &&
         rest[1].as<QvrtClChannelTransposeLayer>() && rest[2].as<QvrtClReshapeLayer>() &&
         AreTwoOfOneShape(rest[0].inputs) && FeedsOnlyNext(rest) && FeedsOnlyNext(rest.subspan(1));
}

}  // namespace

size_t qvCountFusedLayersCL(Units rest) {
  if (StartsShuffle(rest)) return 3;
  return rest.size() >= 2 && rest[1].as<QvrtClReluLayer>() && TakesRelu(rest[0]) && FeedsOnlyNext(rest) ? 2 : 1;
}

}  // namespace zeph
