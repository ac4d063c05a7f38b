// A network as a list of operations, independent of any back end. Every tensor is written once; the writers decide
// which layers work in place.
//
//   Graph graph;
//   const TensorId image = graph.input("data", {3, 96, 96});
//   const TensorId features = graph.add(Conv{.outChannels = 8, .kernel = 3, .weights = weights}, image);
//   graph.output("features", graph.add(Relu{}, features));
//   const Model model = WriteCpuModel(graph);
#pragma once

#include <string>
#include <vector>

#include "model/ops.h"
#include "nn/records.h"

namespace zeph::model {

using TensorId = int;

struct Node {
  Op op;
  std::vector<TensorId> inputs;
  std::vector<TensorId> outputs;
};

struct NamedTensor {
  std::string name;
  TensorId tensor;
};

/// Adding an operation infers its output shapes, and throws std::invalid_argument if it does not fit its inputs.
class Graph {
 public:
  explicit Graph(QvrtFramework framework = QVRT_FRAMEWORK_CEIL) : framework_(framework) {}

  TensorId input(const std::string& name, const Shape& shape);
  TensorId add(Op op, TensorId input) { return add(std::move(op), std::vector{input}); }
  TensorId add(Op op, std::vector<TensorId> inputs) { return append(std::move(op), std::move(inputs)).front(); }
  std::vector<TensorId> slice(Slice op, TensorId input) { return append(std::move(op), {input}); }
  void output(const std::string& name, TensorId tensor) { outputs_.push_back({name, tensor}); }

  QvrtFramework framework() const { return framework_; }
  int tensorCount() const { return static_cast<int>(shapes_.size()); }
  Shape shape(TensorId tensor) const { return shapes_.at(tensor); }
  const std::vector<Node>& nodes() const { return nodes_; }
  const std::vector<NamedTensor>& inputs() const { return inputs_; }
  const std::vector<NamedTensor>& outputs() const { return outputs_; }

 private:
  std::vector<TensorId> append(Op op, std::vector<TensorId> inputs);

  QvrtFramework framework_;
  std::vector<Shape> shapes_;
  std::vector<Node> nodes_;
  std::vector<NamedTensor> inputs_;
  std::vector<NamedTensor> outputs_;
};

/// Throws std::invalid_argument with `problem` unless `condition` holds.
void Require(bool condition, const char* problem);

}  // namespace zeph::model
