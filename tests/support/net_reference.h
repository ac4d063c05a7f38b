// The reference for both network back ends: a graph evaluated one output value at a time, in double precision.
// A test program that uses it links zeph_model_writer.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <span>
#include <vector>

#include "model/graph.h"

namespace zeph::test {

/// Dense planes. NaN stands for a value that the operation leaves unwritten.
struct NetTensor {
  explicit NetTensor(const model::Shape& extent = {}, double value = 0)
      : shape(extent), values(extent.count(), value) {}

  double& at(int c, int y, int x) { return values.at((c * shape.height + y) * shape.width + x); }
  double at(int c, int y, int x) const { return values.at((c * shape.height + y) * shape.width + x); }

  model::Shape shape;
  std::vector<double> values;
};

/// The graph's outputs for the dense planes of its inputs, both in the order in which they were declared.
std::vector<NetTensor> EvaluateGraph(const model::Graph& graph, const std::vector<model::Floats>& inputs);

/// Whether every written value is within `tolerance`, which is relative for values beyond 1.
testing::AssertionResult MatchesReference(std::span<const float> actual, const NetTensor& expected, double tolerance);

/// Uniform values, the same on every platform.
model::Floats RandomFloats(int count, uint32_t seed, float low = -1, float high = 1);

/// Values in -1..1 for each input of the graph.
std::vector<model::Floats> RandomInputs(const model::Graph& graph, uint32_t seed = 1);

/// Adds a Conv or a Deconv with a random bias, and with random weights that keep the data at unit scale.
template <typename Filter>
model::TensorId AddRandomFilter(model::Graph& graph, Filter filter, model::TensorId input, bool withBias = true) {
  const int fanIn = graph.shape(input).channels / filter.groups * filter.kernel.y * filter.kernel.x;
  const float limit = std::sqrt(3.0f / static_cast<float>(fanIn));
  const auto seed = static_cast<uint32_t>(graph.tensorCount());
  filter.weights = RandomFloats(filter.outChannels * fanIn, 1000 + seed, -limit, limit);
  if (withBias) filter.bias = RandomFloats(filter.outChannels, 2000 + seed);
  return graph.add(std::move(filter), input);
}

}  // namespace zeph::test
