// Graphs of a layer or two, in one expression.
#pragma once

#include "support/net_reference.h"

namespace zeph::test::small_graphs {

using namespace model;

inline constexpr Shape kImage = {3, 5, 7};
inline const Shape kMatrix = Shape::Matrix(5, 7), kVector = Shape::Vector(11);

// The seed follows from the count, so two lists of the same length and range hold the same numbers
// in every run.
inline Floats Values(int count, float low = -1, float high = 1) { return RandomFloats(count, count + 77, low, high); }

/// The first operation takes all the inputs, each further one the result before it.
inline Graph Chain(const std::vector<Shape>& inputs, const std::vector<Op>& ops) {
  Graph graph;
  std::vector<TensorId> tensors;
  for (const Shape& shape : inputs) tensors.push_back(graph.input("in" + std::to_string(tensors.size()), shape));
  // The list shrinks to the single result here, so only the first operation can have several
  // inputs. With no operations the first input itself becomes the output.
  for (const Op& op : ops) tensors = {graph.add(op, tensors)};
  graph.output("out", tensors[0]);
  return graph;
}

inline Graph Layer(const Shape& input, const Op& op) { return Chain({input}, {op}); }

template <typename Filter>
Filter Weighted(Filter filter, int inputs) {
  // The number of weights that go into one output value. With 6 inputs, 2 groups and a 3 by 3
  // kernel it is 6 / 2 * 9 = 27 and the limit is sqrt(3 / 27) = 1/3, so larger kernels get smaller
  // weights.
  const int fanIn = inputs / filter.groups * filter.kernel.y * filter.kernel.x;
  const float limit = std::sqrt(3.f / static_cast<float>(fanIn));
  filter.weights = Values(filter.outChannels * fanIn, -limit, limit);
  filter.bias = Values(filter.outChannels);
  return filter;
}

template <typename Filter>
Graph Filtered(const Shape& input, const Filter& filter, bool withRelu = false) {
  std::vector<Op> ops = {Weighted(filter, input.channels)};
  if (withRelu) ops.push_back(Relu{Values(filter.outChannels)});
  return Chain({input}, ops);
}

}  // namespace zeph::test::small_graphs
