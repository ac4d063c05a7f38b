/*
 * Builds a graph one operation at a time and settles the shape of each tensor as it is added.
 * Graph::append looks up the shapes of the inputs, lets ShapeRules check the operation and compute
 * its outputs, and then records the node; Graph::input goes the same way and also notes the name.
 * An id exists only once append has given it out, so nodes_ lists a node after those that feed it.
 * A misfit throws from Require.
 */
#include "model/graph.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace zeph::model {
namespace {

bool HasSize(const Floats& values, int count) { return std::ssize(values) == count; }
bool IsEmptyOrHasSize(const Floats& values, int count) { return values.empty() || HasSize(values, count); }
bool IsPositive(Extent extent) { return extent.y > 0 && extent.x > 0; }

/// The output shape of each operation.
class ShapeRules {
 public:
  ShapeRules(QvrtFramework framework, std::vector<Shape> inputs)
      : framework_(framework), inputs_(std::move(inputs)), in_(inputs_.empty() ? Shape{} : inputs_.front()) {}

  /// Operations without a rule of their own keep the shape.
  Shape operator()(const auto&) const { return in_; }

  Shape operator()(const Input& op) const { return op.shape; }

  // An input 288 high with kernel 3, stride 2 and pads of 1 has 288 + 2 - 2 - 1 = 287 spare rows,
  // so 287 / 2 + 1 = 144 rows come out.
  Shape operator()(const Conv& op) const {
    checkFilter(op);
    const int spareRows = in_.height + op.pad.top + op.pad.bottom - (op.kernel.y - 1) * op.dilation.y - 1;
    const int spareColumns = in_.width + op.pad.left + op.pad.right - (op.kernel.x - 1) * op.dilation.x - 1;
    // Checked before the division, which rounds toward zero: -1 spare rows at stride 2 would pass
    // for an output of one row.
    Require(spareRows >= 0 && spareColumns >= 0, "the kernel is larger than its input");
    return {op.outChannels, spareRows / op.stride.y + 1, spareColumns / op.stride.x + 1};
  }

  // Reverses the size arithmetic of a convolution: 144 rows with kernel 2 and stride 2 give 143 *
  // 2 + 1 + 1 = 288. A crop that leaves nothing is refused later, by append.
  Shape operator()(const Deconv& op) const {
    checkFilter(op);
    const int height = (in_.height - 1) * op.stride.y + (op.kernel.y - 1) * op.dilation.y + 1;
    const int width = (in_.width - 1) * op.stride.x + (op.kernel.x - 1) * op.dilation.x + 1;
    return {op.outChannels, height - op.crop.top - op.crop.bottom, width - op.crop.left - op.crop.right};
  }

  Shape operator()(const WholeInputConv& op) const {
    Require(HasSize(op.weights, in_.count()) && IsEmptyOrHasSize(op.bias, in_.channels), "wrong number of weights");
    return valuePerChannel(op.vectorOutput);
  }

  // For 10 outputs on a 64 x 7 x 7 input, the per-pixel form shares 10 * 64 = 640 weights among
  // all pixels, while the other forms need 10 * 3136 = 31360.
  Shape operator()(const FullyConnected& op) const {
    const bool perPixel = op.form == FullyConnected::kPerPixel;
    Require(HasSize(op.weights, op.outputs * (perPixel ? in_.channels : in_.count())), "wrong number of weights");
    Require(IsEmptyOrHasSize(op.bias, op.outputs), "wrong number of biases");
    if (perPixel) return {op.outputs, in_.height, in_.width};
    return op.form == FullyConnected::kVector ? Shape::Vector(op.outputs) : Shape{op.outputs};
  }

  Shape operator()(const BatchNorm& op) const {
    return unchanged(HasSize(op.scale, channels()) && HasSize(op.shift, channels()));
  }
  Shape operator()(const Scale& op) const {
    return unchanged(HasSize(op.scale, channels()) && IsEmptyOrHasSize(op.bias, channels()));
  }
  Shape operator()(const Relu& op) const { return unchanged(op.slopes.size() < 2 || HasSize(op.slopes, channels())); }
  Shape operator()(const ChannelScale& op) const { return unchanged(HasSize(op.factors, in_.channels)); }
  Shape operator()(const ChannelAdd& op) const { return unchanged(HasSize(op.addends, in_.channels)); }
  Shape operator()(const Normalize& op) const { return unchanged(isSharedOrPerChannel(op.scale)); }
  Shape operator()(const Softmax& op) const { return unchanged(op.axis >= 0 && op.axis < in_.dims); }
  Shape operator()(const ShuffleChannel& op) const { return unchanged(op.groups > 0 && in_.channels % op.groups == 0); }
  Shape operator()(const Maximum&) const { return unchanged(hasEqualInputs()); }
  Shape operator()(const Sum& op) const {
    return unchanged(hasEqualInputs() && (op.coefficients.empty() || op.coefficients.size() == inputs_.size()));
  }
  // The largest factor sets the shape. Beside 64 x 14 x 14, both 64 x 1 x 1 and 1 x 14 x 14 fit,
  // but 48 channels do not, as 64 is no multiple of 48. The search needs at least one input, which
  // append has ensured.
  Shape operator()(const Product&) const {
    const Shape largest = std::ranges::max(inputs_, {}, &Shape::count);
    const auto fits = [&](const Shape& s) {
      return largest.channels % s.channels == 0 && s.height <= largest.height && s.width <= largest.width;
    };
    Require(inputs_.size() >= 2 && std::all_of(inputs_.begin(), inputs_.end(), fits), "the factors do not fit");
    return largest;
  }
  Shape operator()(const Difference&) const { return unchanged(inputs_.size() == 2 && hasEqualInputs()); }
  Shape operator()(const MaxOfLines& op) const {
    return unchanged(!op.slopes.empty() && (op.offsets.empty() || op.offsets.size() == op.slopes.size()));
  }
  // Borrows only the check: with one group, what is left of it is the lengths of scale and shift.
  Shape operator()(const InstanceNorm& op) const { return (*this)(GroupNorm{1, op.epsilon, op.scale, op.shift}); }
  Shape operator()(const GroupNorm& op) const {
    return unchanged(op.groups > 0 && in_.channels % op.groups == 0 && IsEmptyOrHasSize(op.scale, in_.channels) &&
                     IsEmptyOrHasSize(op.shift, in_.channels));
  }
  Shape operator()(const ChannelTranspose& op) const { return (*this)(ShuffleChannel{op.rows}); }

  Shape operator()(const Pooling& op) const {
    Require(IsPositive(op.kernel) && IsPositive(op.stride) && op.pad.value == 0, "invalid pooling window");
    return {in_.channels, pooledSide(in_.height + op.pad.top + op.pad.bottom, op.kernel.y, op.stride.y),
            pooledSide(in_.width + op.pad.left + op.pad.right, op.kernel.x, op.stride.x)};
  }
  Shape operator()(const GlobalPooling& op) const { return valuePerChannel(op.vectorOutput); }
  // Pooling rounds, so its output does not tell the size of its input: with kernel 2 and stride 2,
  // rounded up, 7 and 8 both become 4. The second input gives the shape instead.
  Shape operator()(const Unpooling&) const { return lastOfInputs(2); }

  Shape operator()(const UpSample& op) const {
    Require(isSharedOrPerChannel(op.scale), "wrong number of scales");
    return {in_.channels, in_.height * op.factor, in_.width * op.factor};
  }
  Shape operator()(const ResizeBilinear& op) const { return {in_.channels, op.size.y, op.size.x}; }
  Shape operator()(const ResizeAlign& op) const { return {in_.channels, op.size.y, op.size.x}; }
  Shape operator()(const SpaceToDepth&) const {
    Require(in_.height % 2 == 0 && in_.width % 2 == 0, "a side is odd");
    return {4 * in_.channels, in_.height / 2, in_.width / 2};
  }
  Shape operator()(const DepthToSpace&) const {
    Require(in_.channels % 4 == 0, "the channels do not come in fours");
    return {in_.channels / 4, 2 * in_.height, 2 * in_.width};
  }

  // Axis 0 for three dimensions and axis 1 for four; fewer give a negative axis, which Concat
  // refuses.
  Shape operator()(const ChannelConcat&) const { return (*this)(Concat{in_.dims - 3}); }
  Shape operator()(const Concat& op) const {
    Require(op.axis >= 0 && op.axis < in_.dims, "no such axis");
    Shape joined = in_;
    joined.side(op.axis) = 0;
    for (Shape input : inputs_) {
      Require(input.dims == in_.dims, "joined tensors differ in their dimensions");
      joined.side(op.axis) += input.side(op.axis);
      // Once the joined side is made equal, one comparison covers all the others. This input is a
      // copy, so inputs_ stays as it is.
      input.side(op.axis) = in_.side(op.axis);
      Require(input == in_, "joined tensors differ along another axis");
    }
    return joined;
  }

  // The parts may cover less than the input. A single size below 1 is not caught here if the total
  // fits, but append refuses the empty part.
  std::vector<Shape> operator()(const Slice& op) const {
    Require(op.axis >= 0 && op.axis < in_.dims, "no such axis");
    std::vector<Shape> parts;
    int total = 0;
    for (const int size : op.sizes) {
      parts.emplace_back(in_).side(op.axis) = size;
      total += size;
    }
    Require(total > 0 && total <= in_.side(op.axis), "the slices do not fit their input");
    return parts;
  }

  Shape operator()(const Permute& op) const {
    Require(in_.dims == 3 && std::is_permutation(op.order.begin(), op.order.end(), Permute{}.order.begin()),
            "no permutation of three axes");
    return {in_.side(op.order[0]), in_.side(op.order[1]), in_.side(op.order[2])};
  }
  Shape operator()(const Transpose&) const { return {in_.channels, in_.width, in_.height, in_.dims}; }
  Shape operator()(const Repack&) const { return Shape::Vector(2 * in_.channels); }
  Shape operator()(const Flatten& op) const {
    return op.keepChannels ? Shape{in_.channels, 1, in_.height * in_.width} : Shape::Vector(in_.count());
  }
  Shape operator()(const Reshape& op) const {
    Require(op.shape.count() == in_.count(), "reshaping changes the number of values");
    return op.shape;
  }

  Shape operator()(const RoiPool& op) const {
    Require(lastOfInputs(2).width >= 4, "a region needs four values");
    return {in_.channels, op.grid.y, op.grid.x};
  }
  // One minimum and one maximum size with two flipped ratios give 1 + 1 * (1 + 2 * 2) = 6 priors
  // per cell, so a 10 x 10 map has 600 priors and the width is 2400.
  Shape operator()(const PriorBox& op) const {
    Require(inputs_.size() == 2 && (op.maxSizes.empty() || op.maxSizes.size() == op.minSizes.size()), "invalid priors");
    const size_t perCell = op.maxSizes.size() + op.minSizes.size() * (1 + op.aspectRatios.size() * (op.flip ? 2 : 1));
    return Shape::Matrix(2, in_.height * in_.width * static_cast<int>(perCell) * 4);
  }
  Shape operator()(const DetectionOutput& op) const {
    // This comes first because it also ensures that there are three inputs before inputs_[1] is
    // read.
    const int priors = lastOfInputs(3).width / 4;
    Require(in_.count() == priors * 4 && inputs_[1].count() == priors * op.classes, "one box is needed per prior");
    return Shape::Matrix(op.keepTopK, 6);
  }
  Shape operator()(const Proposal& op) const {
    const auto anchors = static_cast<int>(op.ratios.size() * op.scales.size());
    Require(lastOfInputs(3).count() >= 3 && in_.channels == 2 * anchors && inputs_[1].count() == 2 * in_.count(),
            "two scores and four deltas are needed per anchor");
    return Shape::Matrix(op.postNmsTopN, 4);
  }

 private:
  // A vector holds its values along its width, so that side stands in for its channels.
  int channels() const { return in_.dims == 1 ? in_.width : in_.channels; }
  bool isSharedOrPerChannel(const Floats& values) const { return HasSize(values, 1) || HasSize(values, in_.channels); }
  bool hasEqualInputs() const {
    return inputs_.size() >= 2 && std::count(inputs_.begin(), inputs_.end(), in_) == std::ssize(inputs_);
  }
  Shape valuePerChannel(bool asVector) const { return asVector ? Shape::Vector(in_.channels) : Shape{in_.channels}; }

  Shape unchanged(bool fits) const {
    Require(fits, "the operation does not fit its inputs");
    return in_;
  }

  Shape lastOfInputs(size_t count) const {
    Require(inputs_.size() == count, "wrong number of inputs");
    return inputs_.back();
  }

  // The fraction has to survive the division for the rounding to matter: 112 padded rows with
  // kernel 3 and stride 2 make 54.5 steps, so 56 rows if rounded up and 55 if rounded down.
  int pooledSide(int padded, int kernel, int stride) const {
    const double steps = static_cast<double>(padded - kernel) / stride;
    return static_cast<int>(framework_ == QVRT_FRAMEWORK_CEIL ? std::ceil(steps) : std::floor(steps)) + 1;
  }

  // Geometry and groups are checked before anything divides by them. Going from 16 channels to 32
  // with a 3 x 3 kernel takes 32 * 16 * 9 = 4608 weights in one group and 288 in 16 groups.
  void checkFilter(const auto& op) const {
    Require(IsPositive(op.kernel) && IsPositive(op.stride) && IsPositive(op.dilation), "invalid kernel geometry");
    Require(op.groups > 0 && in_.channels % op.groups == 0 && op.outChannels % op.groups == 0, "invalid groups");
    Require(HasSize(op.weights, op.outChannels * (in_.channels / op.groups) * op.kernel.y * op.kernel.x),
            "wrong number of weights");
    Require(IsEmptyOrHasSize(op.bias, op.outChannels), "wrong number of biases");
  }

  QvrtFramework framework_;
  // Has to stay ahead of in_, which the constructor fills from it: members are initialized in the
  // order of their declaration.
  std::vector<Shape> inputs_;
  Shape in_;
};

}  // namespace

void Require(bool condition, const char* problem) {
  if (!condition) throw std::invalid_argument(problem);
}

TensorId Graph::input(const std::string& name, const Shape& shape) {
  const TensorId tensor = append(Input{name, shape}, {}).front();
  inputs_.push_back({name, tensor});
  return tensor;
}

std::vector<TensorId> Graph::append(Op op, std::vector<TensorId> inputs) {
  // Only an Input has no inputs, so the rules of all other operations can count on a first shape.
  Require(inputs.empty() == std::holds_alternative<Input>(op), "wrong number of inputs");
  std::vector<Shape> inputShapes;
  for (const TensorId input : inputs) inputShapes.push_back(shape(input));
  const ShapeRules rules(framework_, std::move(inputShapes));

  std::vector<TensorId> outputs;
  // The braces wrap a single Shape into a vector and take the vector that Slice returns as it is.
  for (const Shape& output : std::visit([&](const auto& known) { return std::vector<Shape>{rules(known)}; }, op)) {
    Require(std::min({output.channels, output.height, output.width}) > 0, "the output is empty");
    // The id is the count of tensors so far, so it has to be taken before shapes_ grows.
    outputs.push_back(tensorCount());
    shapes_.push_back(output);
  }
  nodes_.push_back({std::move(op), std::move(inputs), outputs});
  return outputs;
}

}  // namespace zeph::model
