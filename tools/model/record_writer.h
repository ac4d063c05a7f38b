// What the dialects of the encoding share: the frame of a model, and the records that are the same for all back ends.
// A dialect derives from RecordWriter, adds a write() for each further operation that it has, and passes itself to
// writeModel().
#pragma once

#include <initializer_list>

#include "model/writer.h"
#include "nn/model_format.h"

namespace zeph::model {

class RecordWriter {
 public:
  void write(const Input&);
  void write(const Conv&);
  void write(const WholeInputConv&);
  void write(const FullyConnected&);
  void write(const Scale&);
  void write(const DropOut&);
  void write(const Sigmoid&);
  void write(const Softmax&);
  void write(const Lrn&);
  void write(const UpSample&);
  void write(const ResizeBilinear&);
  void write(const Concat&);
  void write(const Slice&);
  void write(const Permute&);
  void write(const Flatten&);
  void write(const Reshape&);
  void write(const ShuffleChannel&);
  void write(const PriorBox&);

 protected:
  RecordWriter(const Graph& graph, int platform, int nameLength);

  /// Whether a layer's output takes the place of its input.
  enum class InPlace { kNever, kIfInputIsDead, kAlways };

  /// `dialect` is this object. Besides its write() functions it has `InPlace inPlace(const Op&)`.
  template <typename Dialect>
  Model writeModel(Dialect& dialect) {
    for (const Node& node : graph_.nodes()) {
      beginNode(node, dialect.inPlace(node.op));
      const auto writeOp = [&](const auto& op) {
        if constexpr (requires { dialect.write(op); }) {
          dialect.write(op);
        } else {
          Require(false, "the back end lacks an operation of this graph");
        }
      };
      std::visit(writeOp, node.op);
    }
    return finish();
  }

  /// A value of the description.
  struct Value {
    template <typename Number>
    Value(Number number) : stored(static_cast<float>(number)) {}

    float stored;
  };
  using Values = std::initializer_list<Value>;

  // The description. Inputs and outputs are those of the node that is being written.
  void beginRecord(QvrtLayerType type, Values fixed = {});
  void putValues(Values values);
  void putInputs();
  void putOutputs();
  /// The input and the output, each with its channels as a matrix: `rows` for the input, transposed for the output.
  void putFactoredTensors(int rows);
  /// A whole record: code, fixed values, inputs, outputs.
  void putRecord(QvrtLayerType type, Values fixed = {});
  /// The same with a count before the inputs.
  void putCountedRecord(QvrtLayerType type, Values fixed = {});

  // The weight array.
  void putWord(int32_t word);
  void putFloats(const Floats& values);
  void putCountedFloats(const Floats& values);
  /// Precision flag, counted weights, and the counted bias unless it is empty.
  void putFilter(const Floats& weights, const Floats& bias);

  /// Framework 170 stores the weights as [group][input channel][output channel][tap], the others in their own order.
  void putDeconv(const Deconv& op);

  QvrtFramework framework() const { return graph_.framework(); }
  Shape inputShape(size_t index = 0) const { return inputs_.at(index).shape; }
  Shape outputShape() const { return outputs_.front().shape; }

 private:
  struct Tensor {
    uint32_t imageId = 0;
    uint32_t role = kQvrtRoleInner;
    Shape shape;
  };

  void beginNode(const Node& node, InPlace inPlace);
  bool isNeededAfter(const Node& node, TensorId tensor) const;
  uint32_t roleOf(TensorId tensor) const;
  uint32_t newImageId();
  void putTensor(const Tensor& tensor, uint32_t slot);
  void putNameTable(const std::vector<NamedTensor>& names);
  int axisCode(int axis) const { return 256 * inputShape().dims + axis; }
  Model finish();

  const Graph& graph_;
  int nameLength_;
  Model model_;
  std::vector<Tensor> tensors_;  ///< by TensorId
  std::vector<Tensor> inputs_;
  std::vector<Tensor> outputs_;
  uint32_t lastImageId_ = 0;
};

}  // namespace zeph::model
