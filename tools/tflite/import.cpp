/*
 * Rebuilds a source net in the engine's graph, operator by operator. A map from source tensor
 * numbers to graph tensors starts with the image and gains an entry per operator, so operators
 * must come in running order. A convolution that feeds nothing but one hard swish is added with
 * its weights and bias divided by six, and the hard swish relies on that. The channel reversal
 * edits the net's own filters, so it has to precede the import, which copies them.
 */
#include "tflite/import.h"

#include <algorithm>

namespace zeph::tflite {
namespace {

using model::Floats;
using model::Require;
using model::TensorId;

constexpr float kHardSwishRange = 6;

/// From [output][row][column][input] to [output][input][row][column], which is also right for a depthwise filter.
Floats PlanarFilter(const Tensor& filter) {
  const int outputs = filter.shape.at(0), taps = filter.shape.at(1) * filter.shape.at(2), inputs = filter.shape.at(3);
  Floats planar;
  for (int output = 0; output < outputs; ++output) {
    for (int input = 0; input < inputs; ++input) {
      // With shape 1, 3, 3, 8 (depthwise), tap 4 of channel 2 moves from index 4 * 8 + 2 = 34 to 2
      // * 9 + 4 = 22.
      for (int tap = 0; tap < taps; ++tap) planar.push_back(filter.values.at((output * taps + tap) * inputs + input));
    }
  }
  return planar;
}

model::Padding SamePadding(const model::Shape& in, const model::Extent& kernel, int stride) {
  // The last window starts at (side - 1) / stride * stride, and what it covers past the side is
  // padding. Side 224, window 3 and stride 2 give 222 + 3 - 224 = 1, which goes at the end. A
  // window smaller than the stride can give a negative number, hence the max.
  const auto total = [&](int side, int window) { return std::max((side - 1) / stride * stride + window - side, 0); };
  const int rows = total(in.height, kernel.y), columns = total(in.width, kernel.x);
  return {rows / 2, rows - rows / 2, columns / 2, columns - columns / 2};
}

class Importer {
 public:
  Importer(const Net& net, model::Graph& graph, TensorId image) : net_(net), graph_(graph) { made_[net.input] = image; }

  std::map<int, TensorId> run(int last) {
    for (const Operator& op : net_.operators) {
      // Throws std::out_of_range if the first input is a constant or not made yet.
      made_[op.output] = add(op, made_.at(op.inputs.at(0)));
      if (op.output == last) return made_;
    }
    Require(false, "no operator writes the last tensor");
    return {};
  }

 private:
  TensorId add(const Operator& op, TensorId in) {
    switch (op.code) {
      case OpCode::kConv:
      case OpCode::kDepthwiseConv:
        return addConv(op, in);
      case OpCode::kTransposedConv:
        return addTransposedConv(op, in);
      case OpCode::kHardSwish:
        return addHardSwish(op, in);
      case OpCode::kDoubleSize:
        return addDoubling(in);
      case OpCode::kAdd:
        return graph_.add(model::Sum{}, {in, made_.at(op.inputs.at(1))});
      case OpCode::kMul:
        return graph_.add(model::Product{}, {in, made_.at(op.inputs.at(1))});
      case OpCode::kGlobalAverage:
        return graph_.add(model::GlobalPooling{}, in);
      case OpCode::kLogistic:
        return graph_.add(model::Sigmoid{}, in);
      case OpCode::kRelu:
        break;
    }
    return graph_.add(model::Relu{}, in);
  }

  const Tensor& operand(const Operator& op, int index) const { return net_.tensors.at(op.inputs.at(index)); }

  // Counts operators, not uses. A tensor that a sum reads as well has two readers and stays
  // undivided, and addHardSwish then refuses it.
  bool feedsOnlyHardSwish(int tensor) const {
    int readers = 0, swishes = 0;
    for (const Operator& op : net_.operators) {
      if (std::ranges::count(op.inputs, tensor) == 0) continue;
      ++readers;
      swishes += op.code == OpCode::kHardSwish;
    }
    return readers == 1 && swishes == 1;
  }

  TensorId addConv(const Operator& op, TensorId in) {
    const Tensor& filter = operand(op, 1);
    const Floats& bias = operand(op, 2).values;
    model::Conv conv{.outChannels = static_cast<int>(bias.size()),
                     .kernel = {filter.shape.at(1), filter.shape.at(2)},
                     .stride = op.stride,
                     .groups = op.code == OpCode::kDepthwiseConv ? graph_.shape(in).channels : 1,
                     .weights = PlanarFilter(filter),
                     .bias = bias};
    // Uses the graph's shape, as the image may differ in size from the source's.
    if (op.padsToSame) conv.pad = SamePadding(graph_.shape(in), conv.kernel, op.stride);
    if (feedsOnlyHardSwish(op.output)) {
      // The output is linear in weights and bias together, so dividing both divides it by six. The
      // net keeps its own values.
      for (float& weight : conv.weights) weight /= kHardSwishRange;
      for (float& value : conv.bias) value /= kHardSwishRange;
      sixths_.push_back(op.output);
    }
    return graph_.add(std::move(conv), in);
  }

  /// x / 6 * relu6(x + 3), where the convolution before has done the division.
  TensorId addHardSwish(const Operator& op, TensorId sixth) {
    Require(std::ranges::count(sixths_, op.inputs[0]) == 1, "a hard swish must be a convolution's only reader");
    const int channels = graph_.shape(sixth).channels;
    // Turns x / 6 into x + 3 in one layer. For x = 1 the gate is 1 / 6 * 6 + 3 = 4 and the product
    // 4 / 6.
    const model::BatchNorm shift{Floats(channels, kHardSwishRange), Floats(channels, kHardSwishRange / 2)};
    const TensorId gate = graph_.add(model::Relu6{}, graph_.add(shift, sixth));
    return graph_.add(model::Product{}, {sixth, gate});
  }

  TensorId addTransposedConv(const Operator& op, TensorId in) {
    const Tensor& filter = operand(op, 1);
    // ReadTransposedConvOptions has checked that the filter's sides equal the stride, so the
    // stride also serves as the kernel.
    return graph_.add(model::Deconv{.outChannels = filter.shape.at(0),
                                    .kernel = op.stride,
                                    .stride = op.stride,
                                    .weights = PlanarFilter(filter),
                                    .bias = operand(op, 2).values},
                      in);
  }

  /// The engine's own resize has no half-pixel offset, so the edge is repeated and each pixel spread over 4 x 4.
  TensorId addDoubling(TensorId in) {
    constexpr float kTaps[] = {0.25f, 0.75f, 0.75f, 0.25f};
    const int channels = graph_.shape(in).channels;
    const model::Conv frame{
        .outChannels = channels, .groups = channels, .pad = {1, 1, 1, 1, true}, .weights = Floats(channels, 1)};
    // The crop makes the size come out at exactly double: a side of 8 is 10 with the frame, (10 -
    // 1) * 2 + 4 = 22 after spreading, and 22 - 2 * 3 = 16 once cropped.
    model::Deconv spread{
        .outChannels = channels, .kernel = 4, .stride = 2, .groups = channels, .crop = model::Padding::All(3)};
    for (int channel = 0; channel < channels; ++channel) {
      for (float down : kTaps) {
        for (float across : kTaps) spread.weights.push_back(down * across);
      }
    }
    return graph_.add(std::move(spread), graph_.add(frame, in));
  }

  const Net& net_;
  model::Graph& graph_;
  std::map<int, TensorId> made_;
  std::vector<int> sixths_;
};

}  // namespace

void ReverseInputChannels(Net& net) {
  for (const Operator& op : net.operators) {
    if (std::ranges::count(op.inputs, net.input) == 0) continue;
    // A full convolution sums over its input channels, so reversing its weights is enough. A
    // depthwise one would pass the changed order on to its output.
    Require(op.code == OpCode::kConv, "the input must feed convolutions only");
    Tensor& filter = net.tensors.at(op.inputs.at(1));
    const int channels = filter.shape.at(3);
    for (auto tap = filter.values.begin(); filter.values.end() - tap >= channels; tap += channels) {
      std::reverse(tap, tap + channels);
    }
  }
}

std::map<int, TensorId> ImportNet(const Net& net, int last, model::Graph& graph, TensorId image) {
  return Importer(net, graph, image).run(last);
}

}  // namespace zeph::tflite
