/*
 * Computes what a graph should output, slowly and in double precision, as a yardstick for float
 * results. EvaluateGraph walks the nodes in order and calls Evaluate for each output; that asks
 * Element for one value at a time, or ReferenceBoxes for operations Element has no overload for.
 * NaN marks values the reference leaves open, and MatchesReference skips them. RandomFloats and
 * RandomInputs supply repeatable input.
 */
#include "support/net_reference.h"

#include <algorithm>
#include <limits>
#include <random>

#include "support/net_reference_boxes.h"

namespace zeph::test {
namespace {

using namespace model;

using Position = std::array<int, 3>;  // channel, row, column

double At(const NetTensor& tensor, const Position& p) { return tensor.at(p[0], p[1], p[2]); }

double Padded(const NetTensor& tensor, int c, int y, int x, const Padding& pad) {
  const int row = std::clamp(y, 0, tensor.shape.height - 1), column = std::clamp(x, 0, tensor.shape.width - 1);
  // Clamping changes an index only when it lies outside the tensor, so a changed row or column
  // means padding: the edge value when replicating, else pad.value.
  return pad.replicate || (row == y && column == x) ? tensor.at(c, row, column) : pad.value;
}

/// Entry `index` of a list that may also be shared by all, or missing.
double Pick(const Floats& values, int index, double missing = 0) {
  // A single value serves every index; a longer list must reach the index, or at() throws.
  return values.empty() ? missing : values.at(values.size() == 1 ? 0 : index);
}

double Reduce(const std::vector<double>& window, bool average) {
  // An empty window happens when a RoiPool bin lies outside the map; it counts as 0.
  if (window.empty()) return 0;
  if (!average) return *std::max_element(window.begin(), window.end());
  double sum = 0;
  for (const double value : window) sum += value;
  return sum / static_cast<double>(window.size());
}

// Collects the values row by row, starting at an origin that may be negative. Unpooling and
// ResizeBilinear depend on this order when they decode a position or pick corners.
std::vector<double> Window(const NetTensor& tensor, int c, Extent origin, Extent size, const Padding& pad = {}) {
  std::vector<double> window;
  for (int y = 0; y < size.y; ++y) {
    for (int x = 0; x < size.x; ++x) window.push_back(Padded(tensor, c, origin.y + y, origin.x + x, pad));
  }
  return window;
}

/// The value of one output element, for every operation that is defined element by element.
class Element {
 public:
  // Keeps references to the inputs, so they must outlive the element. The first input is the one
  // most operations read.
  Element(const std::vector<NetTensor>& inputs, const Shape& out, size_t outputIndex, const Position& position)
      : inputs_(inputs),
        in_(inputs.front()),
        out_(out),
        outputIndex_(outputIndex),
        c(position[0]),
        y(position[1]),
        x(position[2]) {}

  double operator()(const Conv& op) const {
    return filter(op, [&](int channel, int i, int j) {
      return Padded(in_, channel, y * op.stride.y + i * op.dilation.y - op.pad.top,
                    x * op.stride.x + j * op.dilation.x - op.pad.left, op.pad);
    });
  }

  // Works backwards from the output: input row r lands on r * stride + i * dilation - crop, so
  // this solves for r. With stride 2, no crop and dilation 1, output row 3 gets input row 1
  // through kernel row 1 and nothing through kernel row 0, since 3 is not a multiple of 2.
  double operator()(const Deconv& op) const {
    return filter(op, [&](int channel, int i, int j) {
      const int row = y + op.crop.top - i * op.dilation.y, column = x + op.crop.left - j * op.dilation.x;
      if (row % op.stride.y != 0 || column % op.stride.x != 0) return 0.0;
      // A multiple of the stride can still be negative or past the end, so the read goes through
      // Padded.
      return Padded(in_, channel, row / op.stride.y, column / op.stride.x, {});
    });
  }

  // Output n sees input channel n alone, weighted by a kernel as large as the whole map.
  double operator()(const WholeInputConv& op) const {
    const int area = in_.shape.height * in_.shape.width;
    double sum = Pick(op.bias, index());
    for (int i = index() * area; i < (index() + 1) * area; ++i) sum += in_.values[i] * op.weights[i];
    return sum;
  }

  double operator()(const FullyConnected& op) const {
    if (op.form == FullyConnected::kPerPixel) {
      return (*this)(Conv{.outChannels = op.outputs, .weights = op.weights, .bias = op.bias});
    }
    double sum = Pick(op.bias, index());
    for (int i = 0; i < in_.shape.count(); ++i) sum += in_.values[i] * op.weights[index() * in_.shape.count() + i];
    return sum;
  }

  double operator()(const BatchNorm& op) const { return own() * op.scale[channel()] + op.shift[channel()]; }
  double operator()(const Scale& op) const { return own() * op.scale[channel()] + Pick(op.bias, channel()); }
  double operator()(const DropOut& op) const { return own() * op.scale; }
  // Without slopes, Pick gives 0 and this is the plain rectifier.
  double operator()(const Relu& op) const { return own() > 0 ? own() : own() * Pick(op.slopes, channel()); }
  double operator()(const Relu6&) const { return std::clamp(own(), 0.0, 6.0); }
  double operator()(const Sigmoid&) const { return 1 / (1 + std::exp(-own())); }
  double operator()(const ChannelScale& op) const { return own() * op.factors[c]; }
  double operator()(const ChannelAdd& op) const { return own() + op.addends[c]; }

  // Equals exp(own) / sum of exp(other), but with the division moved inside the exponent. Two
  // values of 1000 give 1 / (1 + 1) = 0.5, where exp(1000) itself would overflow.
  double operator()(const Softmax& op) const {
    double sum = 0;
    for (int i = 0; i < out_.side(op.axis); ++i) {
      Position other = {c, y, x};
      other[slot(op.axis)] = i;
      sum += std::exp(At(in_, other) - own());
    }
    return 1 / sum;
  }

  double operator()(const Sum& op) const {
    double sum = 0;
    for (int i = 0; i < std::ssize(inputs_); ++i) sum += Pick(op.coefficients, i, 1) * inputs_[i].at(c, y, x);
    return sum;
  }

  double operator()(const Product&) const {
    double product = 1;
    for (const NetTensor& input : inputs_) {
      // A smaller input is centred and its edges are repeated. A 1 x 1 input under a 5 x 5 output
      // is shifted by 2 and clamped to its only pixel; the remainder lets a single channel serve
      // all.
      product *= Padded(input, c % input.shape.channels, y - (out_.height - input.shape.height) / 2,
                        x - (out_.width - input.shape.width) / 2, {.replicate = true});
    }
    return product;
  }

  double operator()(const Maximum&) const {
    double largest = own();
    for (const NetTensor& input : inputs_) largest = std::max(largest, input.at(c, y, x));
    return largest;
  }

  double operator()(const Difference&) const { return own() - inputs_[1].at(c, y, x); }
  double operator()(const Clip& op) const { return std::clamp<double>(own(), op.low, op.high); }

  double operator()(const MaxOfLines& op) const {
    std::vector<double> lines;
    for (int i = 0; i < std::ssize(op.slopes); ++i) lines.push_back(own() * op.slopes[i] + Pick(op.offsets, i));
    return Reduce(lines, false);
  }

  double operator()(const GroupNorm& op) const {
    const int size = out_.count() / op.groups;
    // The integer division finds the group's first value: with 8 values in 2 groups, index 6
    // belongs to the group starting at 4.
    const auto first = in_.values.begin() + index() / size * size;
    std::vector<double> group(first, first + size);
    const double mean = Reduce(group, true);
    for (double& value : group) value = (value - mean) * (value - mean);
    // The group now holds squared deviations, so this second average is the variance.
    return (own() - mean) / std::sqrt(Reduce(group, true) + op.epsilon) * Pick(op.scale, c, 1) + Pick(op.shift, c);
  }

  double operator()(const InstanceNorm& op) const {
    // One group per channel, so each channel is normalised over its own rows and columns.
    return (*this)(GroupNorm{out_.channels, op.epsilon, op.scale, op.shift});
  }

  double operator()(const Pooling& op) const {
    // Without padding, a window that runs over the edge repeats edge values, and these count in an
    // average too.
    const Padding pad = op.pad.any() ? op.pad : Padding{.replicate = true};
    return Reduce(Window(in_, c, {y * op.stride.y - pad.top, x * op.stride.x - pad.left}, op.kernel, pad), op.average);
  }

  double operator()(const GlobalPooling& op) const {
    // The flat index equals the channel whether the output is n x 1 x 1 or a plain list of n.
    return Reduce(Window(in_, index(), 0, {in_.shape.height, in_.shape.width}), op.average);
  }

  double operator()(const Unpooling& op) const {
    // Minus infinity outside the map keeps padding from winning against finite values.
    const Padding lowest = {.value = -std::numeric_limits<float>::infinity()};
    double value = 0;
    for (int row = 0; row < in_.shape.height; ++row) {
      for (int column = 0; column < in_.shape.width; ++column) {
        const Extent origin = {row * op.stride.y - op.pad.top, column * op.stride.x - op.pad.left};
        const std::vector<double> window = Window(inputs_[1], c, origin, op.kernel, lowest);
        const auto best = static_cast<int>(std::max_element(window.begin(), window.end()) - window.begin());
        // Undoes the row-by-row order of Window: with a 2 x 2 kernel at origin (2, 4), best 3 is
        // row 3, column 5. If several windows pick the same place, the last one wins; a place that
        // none picks stays 0.
        if (origin.y + best / op.kernel.x == y && origin.x + best % op.kernel.x == x) value = in_.at(c, row, column);
      }
    }
    return value;
  }

  double operator()(const Lrn& op) const {
    const int before = op.size / 2;
    std::vector<double> window;
    if (op.withinChannel) {
      window = Window(in_, c, {y - before, x - before}, op.size);
    } else {
      // Size 5 covers c - 2 to c + 2, size 4 covers c - 2 to c + 1. Missing channels enter as 0,
      // so the average still divides by the full size.
      for (int k = c - before; k < c - before + op.size; ++k) {
        window.push_back(k >= 0 && k < out_.channels ? in_.at(k, y, x) : 0);
      }
    }
    for (double& value : window) value *= value;
    return own() * std::pow(1 + op.alpha * Reduce(window, true), -op.beta);
  }

  double operator()(const Normalize& op) const {
    const int area = out_.height * out_.width;
    double squares = op.epsilon;
    for (int i = 0; i < out_.count(); ++i) {
      // i / area is the channel and i % area the place within it. With neither flag set, only the
      // element itself counts.
      const bool counts = (op.acrossChannels || i / area == c) && (op.acrossSpatial || i % area == index() % area);
      if (counts) squares += in_.values[i] * in_.values[i];
    }
    return own() / std::sqrt(squares) * Pick(op.scale, c);
  }

  double operator()(const UpSample& op) const { return in_.at(c, y / op.factor, x / op.factor) * Pick(op.scale, c); }

  double operator()(const ResizeBilinear& op) const {
    const int inset = op.alignCorners ? 1 : 0;
    // Going from 4 rows to 8, output row 3 reads row 1.5, or 3 * 3 / 7 = 1.29 with aligned
    // corners. The lower limit of 1 avoids dividing by 0 when an aligned output has one row.
    const double row = 1.0 * y * (in_.shape.height - inset) / std::max(out_.height - inset, 1);
    const double column = 1.0 * x * (in_.shape.width - inset) / std::max(out_.width - inset, 1);
    const Extent origin = {static_cast<int>(row), static_cast<int>(column)};
    // Replication lets the last row and column serve as their own neighbours.
    const std::vector<double> corners = Window(in_, c, origin, 2, {.replicate = true});
    return std::lerp(std::lerp(corners[0], corners[1], column - origin.x),
                     std::lerp(corners[2], corners[3], column - origin.x), row - origin.y);
  }

  double operator()(const ResizeAlign& op) const { return (*this)(ResizeBilinear{op.size, op.alignCorners}); }
  // Channel 6 reads input channel 1 at the lower left of each 2 x 2 block: 6 / 2 % 2 = 1 row down,
  // 6 % 2 = 0 columns across. DepthToSpace is the inverse.
  double operator()(const SpaceToDepth&) const { return in_.at(c / 4, 2 * y + c / 2 % 2, 2 * x + c % 2); }
  double operator()(const DepthToSpace&) const { return in_.at(4 * c + y % 2 * 2 + x % 2, y / 2, x / 2); }
  double operator()(const Transpose&) const { return in_.at(c, x, y); }
  double operator()(const ChannelOp&) const { return own(); }
  double operator()(const ChannelConcat&) const { return (*this)(Concat{}); }
  double operator()(const ChannelTranspose& op) const { return (*this)(ShuffleChannel{op.rows}); }

  double operator()(const Repack& op) const {
    // Columns come in pairs, one pair per input channel: the first value, then the one `stride`
    // further on. With stride 3, column 5 reads value 3 of channel 2.
    const int area = in_.shape.height * in_.shape.width, offset = x % 2 * op.stride;
    return offset >= 0 && offset < area ? in_.values[x / 2 * area + offset] : 0;
  }

  double operator()(const Concat& op) const {
    Position source = {c, y, x};
    int& along = source[slot(op.axis)];
    const NetTensor* input = inputs_.data();
    // With sides 3 and 5, position 4 becomes position 1 of the second input. The output's side
    // must not exceed the sum of the inputs', or this runs off the list.
    for (; along >= input->shape.side(op.axis); ++input) along -= input->shape.side(op.axis);
    return At(*input, source);
  }

  double operator()(const Slice& op) const {
    Position source = {c, y, x};
    // Skips what the earlier outputs took from the input.
    for (size_t i = 0; i < outputIndex_; ++i) source[slot(op.axis)] += op.sizes[i];
    return At(in_, source);
  }

  double operator()(const Permute& op) const {
    // Starts unset, so the order must name each of 0, 1 and 2 once. Order {1, 2, 0} reads the
    // input at (x, c, y).
    Position source;
    source[op.order[0]] = c;
    source[op.order[1]] = y;
    source[op.order[2]] = x;
    return At(in_, source);
  }

  double operator()(const Flatten&) const { return in_.values[index()]; }
  double operator()(const Reshape&) const { return in_.values[index()]; }
  double operator()(const ShuffleChannel& op) const {
    // Six channels in 2 groups come out as 0, 3, 1, 4, 2, 5.
    return in_.at(c % op.groups * (out_.channels / op.groups) + c / op.groups, y, x);
  }

  double operator()(const RoiPool& op) const {
    const NetTensor& regions = inputs_[1];
    const auto corner = [&](int i) {
      return static_cast<int>(regions.at(0, regions.shape.height - 1, i) * op.spatialScale + 0.5);
    };
    // The last row or column is inclusive, and bins may overlap because starts round down and ends
    // round up. Rows 2 to 8 in 3 bins are 7 / 3 each: bin 0 covers rows 2 to 4, bin 1 rows 4 to 6.
    const auto bin = [](int first, int last, int bins, int which, int limit) {
      const double size = 1.0 * std::max(last - first + 1, 1) / bins;
      return std::pair{std::clamp(first + static_cast<int>(which * size), 0, limit),
                       std::clamp(first + static_cast<int>(std::ceil((which + 1) * size)), 0, limit)};
    };
    const auto [top, bottom] = bin(corner(1), corner(3), op.grid.y, y, in_.shape.height);
    const auto [left, right] = bin(corner(0), corner(2), op.grid.x, x, in_.shape.width);
    return Reduce(Window(in_, c, {top, left}, {bottom - top, right - left}), op.average);
  }

 private:
  double own() const { return in_.at(c, y, x); }
  int index() const { return (c * out_.height + y) * out_.width + x; }
  // A one-dimensional shape keeps its values along x, so there x plays the part of the channel.
  int channel() const { return out_.dims == 1 ? x : c; }
  // Shapes with fewer dimensions fill the last slots: axis 0 of a two-dimensional shape is the
  // row, slot 1.
  int slot(int axis) const { return 3 - out_.dims + axis; }

  /// The bias plus the weighted sample(input channel, kernel row, kernel column).
  double filter(const auto& op, const auto& sample) const {
    // With 8 input channels, 4 outputs and 2 groups, output 3 belongs to the second group and
    // reads channels 4 to 7.
    const int inputs = in_.shape.channels / op.groups, first = c / (op.outChannels / op.groups) * inputs;
    // The pointer moves on once per sample, so the loops must keep the weights' order: input
    // channel, kernel row, kernel column.
    const float* weight = &op.weights[c * inputs * op.kernel.y * op.kernel.x];
    double sum = Pick(op.bias, c);
    for (int k = first; k < first + inputs; ++k) {
      for (int i = 0; i < op.kernel.y; ++i) {
        for (int j = 0; j < op.kernel.x; ++j) sum += *weight++ * sample(k, i, j);
      }
    }
    return sum;
  }

  const std::vector<NetTensor>& inputs_;
  const NetTensor& in_;
  Shape out_;
  size_t outputIndex_;
  int c, y, x;
};

template <typename Operation>
NetTensor Evaluate(const Operation& op, const std::vector<NetTensor>& inputs, const Shape& shape, size_t outputIndex) {
  NetTensor out(shape, std::numeric_limits<double>::quiet_NaN());
  if constexpr (std::is_invocable_v<Element, Operation>) {
    for (int c = 0; c < shape.channels; ++c) {
      for (int y = 0; y < shape.height; ++y) {
        for (int x = 0; x < shape.width; ++x) out.at(c, y, x) = Element(inputs, shape, outputIndex, {c, y, x})(op);
      }
    }
  } else if constexpr (!std::is_same_v<Operation, Input>) {
    const std::vector<double> rows = ReferenceBoxes(op, inputs);
    // There may be fewer rows than the output has room for; the rest stays NaN.
    std::copy_n(rows.begin(), std::min(rows.size(), out.values.size()), out.values.begin());
  }
  return out;
}

}  // namespace

std::vector<NetTensor> EvaluateGraph(const Graph& graph, const std::vector<Floats>& inputs) {
  std::vector<NetTensor> tensors(graph.tensorCount());
  for (size_t i = 0; i < graph.inputs().size(); ++i) {
    const TensorId input = graph.inputs()[i].tensor;
    Require(std::ssize(inputs.at(i)) == graph.shape(input).count(), "an input has the wrong size");
    tensors[input].shape = graph.shape(input);
    tensors[input].values.assign(inputs[i].begin(), inputs[i].end());
  }
  for (const Node& node : graph.nodes()) {
    // Element reads the first operand on construction, so a node without operands must not get
    // there.
    if (node.inputs.empty()) continue;
    std::vector<NetTensor> operands;
    // Copies the operands, whose values must already be computed, so nodes have to come after
    // those they read from.
    for (const TensorId input : node.inputs) operands.push_back(tensors[input]);
    for (size_t i = 0; i < node.outputs.size(); ++i) {
      const Shape shape = graph.shape(node.outputs[i]);
      tensors[node.outputs[i]] = std::visit([&](const auto& op) { return Evaluate(op, operands, shape, i); }, node.op);
    }
  }
  std::vector<NetTensor> outputs;
  for (const NamedTensor& output : graph.outputs()) outputs.push_back(tensors[output.tensor]);
  return outputs;
}

testing::AssertionResult MatchesReference(std::span<const float> actual, const NetTensor& expected, double tolerance) {
  if (actual.size() != expected.values.size()) return testing::AssertionFailure() << "the sizes differ";
  // Without this check, a reference that produced nothing would match everything, since each NaN
  // below is skipped.
  if (std::isnan(expected.values.front())) return testing::AssertionFailure() << "the reference is empty";
  const Shape& shape = expected.shape;
  for (int i = 0; i < shape.count(); ++i) {
    const double value = expected.values[i];
    // The tolerance is absolute up to a magnitude of 1 and relative above: 0.01 allows 0.01 around
    // 0.5, but 2 around 200. A NaN in the actual values fails the comparison.
    if (std::isnan(value) || std::abs(actual[i] - value) <= tolerance * std::max(1.0, std::abs(value))) continue;
    return testing::AssertionFailure() << actual[i] << " in place of " << value << " at channel "
                                       << i / (shape.height * shape.width) << ", row " << i / shape.width % shape.height
                                       << ", column " << i % shape.width;
  }
  return testing::AssertionSuccess();
}

Floats RandomFloats(int count, uint32_t seed, float low, float high) {
  std::mt19937 generator(seed);
  Floats values(count);
  // Dropping 8 bits leaves 24, which a float holds exactly, and the factor scales them to 0 up to
  // just below 1. The generator's sequence is fixed by the standard, unlike the results of the
  // library's distributions.
  for (float& value : values) value = low + (high - low) * static_cast<float>(generator() >> 8) * 0x1p-24f;
  return values;
}

std::vector<Floats> RandomInputs(const Graph& graph, uint32_t seed) {
  std::vector<Floats> inputs;
  for (const NamedTensor& input : graph.inputs()) {
    // Adding the tensor's number gives each input its own values: with seed 1, tensors 0 and 3 use
    // 100 and 103.
    inputs.push_back(RandomFloats(graph.shape(input.tensor).count(), seed * 100 + input.tensor));
  }
  return inputs;
}

}  // namespace zeph::test
