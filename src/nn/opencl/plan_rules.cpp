/*
 * Two rule sets over the layer types, used by the planner on each step: one tests whether a
 * layer's connected sides agree with its record, the other says how many launches and scratch
 * images to reserve. Both are visitors in which a plain overload wins over the template that
 * serves the remaining types. The shape rules must pass first, because the needs are computed from
 * the same sides without a second check. No image is created here: each need carries a shape and
 * the address of a tag, into which the planner writes the slot.
 */
#include "nn/opencl/plan_rules.h"

#include <algorithm>

#include "nn/opencl/geometry.h"

namespace zeph {
namespace {

using Sides = std::array<int64_t, 3>;  // channels, height, width

constexpr int32_t kDetectionValues = sizeof(QvrtDetection) / sizeof(float);

Sides SidesOf(const QvrtClTensor& tensor) { return {tensor.channels, tensor.height, tensor.width}; }

/// 0 where the kernel does not fit.
int32_t ConvolvedSide(int32_t padded, int32_t kernel, int32_t stride, int32_t dilation) {
  // A dilated kernel spans dilation * (kernel - 1) + 1 elements. With padded 7, kernel 3, stride 2
  // and dilation 1, spare is 4 and the side 3. The sign is tested before dividing because -1 / 2
  // truncates to 0, which would count as one position.
  const int32_t spare = padded - dilation * (kernel - 1) - 1;
  return spare < 0 ? 0 : spare / stride + 1;
}

/// Whether the parts, laid end to end along one of the three sides, make up the whole.
bool JoinTo(QvrtClTensorList parts, size_t side, const QvrtClTensor& whole) {
  Sides rest = SidesOf(whole);
  for (const QvrtClTensor& part : parts) {
    Sides sides = SidesOf(part);
    // The joined side of rest counts down while its other two sides stay those of the whole.
    // Overwriting the part's joined side makes the comparison cover just the other two. Parts of 3
    // and 5 channels against 8 leave 5, then 0.
    rest[side] -= sides[side];
    sides[side] = rest[side];
    if (sides != rest) return false;
  }
  return rest[side] == 0;
}

/// An axis that `dims` does not have, or a single part, is left to the executor, which has its own code for them.
bool JoinAlongAxis(QvrtClTensorList parts, int32_t axisCode, int32_t dims, const QvrtClTensor& whole) {
  // A code is 256 * dims plus the axis, and 3 - dims aligns that axis with the three sides: with 3
  // dims, 769 is the height; with 2 dims, 513 is the width.
  const bool hasAxis = axisCode >= 256 * dims && axisCode < 256 * dims + dims;
  return !hasAxis || parts.size() < 2 || JoinTo(parts, 3 - dims + axisCode % 256, whole);
}

// An input layer has no inputs, so in_ then stands for its output and the default rule holds
// trivially. The references are initialised from the lists, and in_ from out_, so the members must
// keep their order.
class ShapeRules {
 public:
  explicit ShapeRules(const QvrtClLayerUnit& unit)
      : inputs_(unit.inputs), outputs_(unit.outputs), out_(outputs_[0]), in_(inputs_.empty() ? out_ : inputs_[0]) {}

  /// Types without a rule of their own keep the sides.
  template <typename Layer>
  bool operator()(const Layer&) const {
    return qvHasSameSidesCL(in_, out_);
  }

  bool operator()(const QvrtClConvLayer& layer) const {
    const QvrtClWindow& window = layer.window;
    if (layer.iLayoutFlag == 1) {
      return window.iKernelHgt == in_.height && window.iKernelWth == in_.width && out_.count() == out_.parameterCount();
    }
    const bool pads = layer.stPad.iPadFlag == 1 || qvHasBuiltInPaddingCL(window, layer.iGroup, layer.stPad, in_, out_);
    const QvrtClTensor source = pads ? qvPaddedCL(in_, layer.stPad) : in_;
    return out_.channels % layer.iGroup == 0 &&
           out_.height == ConvolvedSide(source.height, window.iKernelHgt, window.iStrideHgt, window.iDilationHgt) &&
           out_.width == ConvolvedSide(source.width, window.iKernelWth, window.iStrideWth, window.iDilationWth);
  }

  bool operator()(const QvrtClDeconvLayer& layer) const {
    const QvrtClTensor full = qvFullDeconvShapeCL(layer.window, in_, out_);
    QvrtPad crop = layer.stPad.iPadFlag == 1 ? layer.stPad : QvrtPad{};
    // An output may end anywhere, but the form that runs as a convolution computes nothing beyond its pads.
    if (layer.window != QvrtClWindow::Square(3)) crop.iPadBottom = crop.iPadRight = 0;
    // The crop is added back to the output, not taken off the full result, so smaller outputs pass
    // too: with a full height of 9 and only a top pad of 1, heights up to 8 fit.
    const QvrtClTensor reach = qvPaddedCL(out_, crop);
    return out_.channels % layer.iGroup == 0 && reach.height <= full.height && reach.width <= full.width;
  }

  bool operator()(const QvrtClPoolingLayer& layer) const {
    if (layer.iIsGlobalPool == 1) return true;
    const QvrtClPoolingExtent extent = qvPoolingExtentCL(layer, in_);
    return out_.height == extent.outHeight && out_.width == extent.outWidth;
  }

  bool operator()(const QvrtClUnpoolingLayer& layer) const {
    // Allows rounding either way: a side of 7 accepts 3 or 4 as its half, a side of 8 only 4.
    const auto isHalf = [](int32_t half, int32_t whole) { return std::abs(2 * half - whole) <= 1; };
    const bool halves = isHalf(in_.height, out_.height) && isHalf(in_.width, out_.width);
    const bool runs = layer.windowAndStride == std::array{2, 2, 2, 2};
    return keepsChannels() && qvHasSameSidesCL(inputs_[1], out_) && (halves || !runs);
  }

  /// The slopes were counted for the declared dims, which the producer's have replaced since.
  bool operator()(const QvrtClReluLayer& layer) const {
    return qvHasSameSidesCL(in_, out_) && layer.stSlopes.count == in_.parameterCount();
  }

  /// The weights and biases were laid out for the declared dims too.
  bool operator()(const QvrtClFCLayer& layer) const {
    // Outside three dims the output must be a plain row with one bias per element. In three dims
    // the biases go by channel, and the output either has one value per channel or keeps the
    // input's height and width.
    if (in_.dims != 3 || out_.dims != 3) return out_.count() == out_.width && layer.stBias.count == out_.width;
    return layer.stBias.count == out_.channels &&
           (out_.count() == out_.channels || (out_.height == in_.height && out_.width == in_.width));
  }

  bool operator()(const QvrtClEltwiseLayer& layer) const {
    const bool broadcasts = layer.iOperation == QVRT_CL_ELTWISE_PRODUCT && inputs_.size() == 2;
    return qvHasSameSidesCL(in_, out_) || (broadcasts && qvHasSameSidesCL(inputs_[1], out_));
  }

  bool operator()(const QvrtClPermuteLayer& layer) const {
    const auto [c, h, w] = SidesOf(in_);
    const Sides byOrder[] = {{c, h, w}, {c, w, h}, {h, c, w}, {h, w, c}, {w, c, h}, {w, h, c}};
    return layer.iOrder < 0 || layer.iOrder >= std::ssize(byOrder) || SidesOf(out_) == byOrder[layer.iOrder];
  }

  bool operator()(const QvrtClConcatLayer& layer) const {
    return JoinAlongAxis(inputs_, layer.iAxisCode, in_.dims, out_);
  }
  bool operator()(const QvrtClSliceLayer& layer) const {
    return JoinAlongAxis(outputs_, layer.iAxisCode, in_.dims, in_);
  }
  bool operator()(const QvrtClChannelConcatLayer&) const { return JoinTo(inputs_, 0, out_); }
  bool operator()(const QvrtClFlattenLayer&) const { return in_.count() == out_.count(); }
  bool operator()(const QvrtClReshapeLayer&) const { return in_.count() == out_.count(); }
  bool operator()(const QvrtClRepackLayer&) const { return out_.width == 2 * in_.channels; }
  bool operator()(const QvrtClPriorBoxLayer&) const { return out_.channels == 1 && out_.height == 2; }
  bool operator()(const QvrtClDetectionOutputLayer&) const {
    return out_.channels == 1 && out_.width == kDetectionValues;
  }
  bool operator()(const QvrtClSpaceDepthLayer&) const { return true; }  // its executor checks
  bool operator()(const QvrtClUpSampleLayer&) const { return keepsChannels(); }
  bool operator()(const QvrtClResizeBilinearLayer&) const { return keepsChannels(); }
  bool operator()(const QvrtClResizeAlignLayer&) const { return keepsChannels(); }
  bool operator()(const QvrtClTransposeLayer&) const { return keepsChannels(); }
  bool operator()(const QvrtClTransposeHWLayer&) const { return keepsChannels(); }
  bool operator()(const QvrtClTranspose4Layer&) const { return keepsChannels(); }

 private:
  bool keepsChannels() const { return in_.channels == out_.channels; }

  QvrtClTensorList inputs_;
  QvrtClTensorList outputs_;
  const QvrtClTensor& out_;
  const QvrtClTensor& in_;
};

// Here in_ belongs to the first layer of the step and out_ to the last, so output-sized scratch
// for a layer fused with its Relu follows the Relu's output. Records are taken by non-const
// reference because the needs point at their tags.
class NeedRules {
 public:
  explicit NeedRules(const QvrtClStep& step)
      : step_(step), out_(step.outputs()[0]), in_(step.inputs().empty() ? out_ : step.inputs()[0]) {}

  template <typename Layer>
  QvrtClStepNeeds operator()(Layer&) const {
    return {};
  }

  QvrtClStepNeeds operator()(QvrtClInpImgLayer& layer) const {
    QvrtClStepNeeds needs = {4};
    if (layer.bMean != 0 || layer.bNorm != 0) needs.scratch = {{out_, &layer.uTmpTag}};
    return needs;
  }

  QvrtClStepNeeds operator()(QvrtClConvLayer& layer) const {
    // Four groups reserve five launches. Only explicit padding asks for a padded copy of the
    // input; padding built into the kernel, which the shape rule also accepts, adds no scratch.
    QvrtClStepNeeds needs = {layer.iGroup + 1};
    if (layer.stPad.iPadFlag == 1) needs.scratch = {{qvPaddedCL(in_, layer.stPad), &layer.uPadTag}};
    return needs;
  }

  QvrtClStepNeeds operator()(QvrtClDeconvLayer& layer) const {
    QvrtClStepNeeds needs = {layer.iGroup + 1};
    // This window runs as a convolution over a padded input, which is its only scratch, so the
    // cases below are skipped.
    if (layer.window == QvrtClWindow::Square(3)) {
      needs.scratch = {{qvPaddedCL(in_, qvDeconvAsConvPadCL(layer.stPad)), &layer.uFullTag}};
      return needs;
    }
    const bool fused = step_.units.size() > 1;
    if (fused && layer.iGroup == in_.channels && layer.iGroup == out_.channels) {
      ++needs.launches;
      needs.scratch = {{out_, &layer.uPadTag}};
    } else if (!fused && layer.window == QvrtClWindow::Square(3, 2)) {
      needs.scratch = {{qvPaddedCL(in_, {1, 1, 4, 4}), &layer.uPadTag}};
    }
    if (layer.stPad.iPadFlag == 1) {
      // Appended, not assigned, since an image chosen above may be needed as well: an unfused
      // Square(3, 2) with pads asks for two, and the planner holds both at once in different
      // slots.
      needs.scratch.push_back({qvFullDeconvShapeCL(layer.window, in_, out_), &layer.uFullTag});
    }
    return needs;
  }

  QvrtClStepNeeds operator()(QvrtClPoolingLayer& layer) const {
    QvrtClStepNeeds needs = {2};
    if (layer.iIsGlobalPool == 1) return needs;
    const QvrtClPoolingExtent extent = qvPoolingExtentCL(layer, in_);
    if (extent.coveredHeight > in_.height || extent.coveredWidth > in_.width) {
      needs.scratch = {{qvResizedCL(in_, extent.coveredHeight, extent.coveredWidth), &layer.uTmpTag}};
    }
    return needs;
  }

  QvrtClStepNeeds operator()(QvrtClLrnLayer& layer) const { return {1, {{in_, &layer.uTmpTag}}}; }

  QvrtClStepNeeds operator()(QvrtClSliceLayer& layer) const {
    if (step_.outputs().size() < 3) return {};
    return {1, {{in_, &layer.uTmpTag}, {in_, &layer.uTmpTag1}}};
  }

  QvrtClStepNeeds operator()(QvrtClEltwiseLayer& layer) const { return pairwise(layer); }
  QvrtClStepNeeds operator()(QvrtClConcatLayer& layer) const { return pairwise(layer); }
  QvrtClStepNeeds operator()(QvrtClChannelConcatLayer& layer) const {
    QvrtClStepNeeds needs = pairwise(layer);
    // A shuffle of three layers with two inputs reserves 2 + 3 - 1 = 4 launches; a concat on its
    // own adds none.
    needs.launches += static_cast<int32_t>(step_.units.size()) - 1;  // the layers of a shuffle keep their reservations
    return needs;
  }

 private:
  // Four inputs reserve four launches and two output-sized images, while one or two inputs need no
  // scratch. The record must have both uTmpTag and uTmpTag1.
  template <typename Layer>
  QvrtClStepNeeds pairwise(Layer& layer) const {
    QvrtClStepNeeds needs = {static_cast<int32_t>(step_.inputs().size())};
    if (step_.inputs().size() >= 3) needs.scratch = {{out_, &layer.uTmpTag}, {out_, &layer.uTmpTag1}};
    return needs;
  }

  const QvrtClStep& step_;
  const QvrtClTensor& out_;
  const QvrtClTensor& in_;
};

}  // namespace

bool qvHasFittingShapesCL(const QvrtClLayerUnit& unit) { return std::visit(ShapeRules(unit), unit.layer); }

// The span in a const step still gives mutable units, which lets the needs carry writable tag
// addresses. These are valid only while the layer records stay in place.
QvrtClStepNeeds qvGetStepNeedsCL(const QvrtClStep& step) { return std::visit(NeedRules(step), step.units[0].layer); }

}  // namespace zeph
