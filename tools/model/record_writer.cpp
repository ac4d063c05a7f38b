/*
 * Encodes a graph as two streams: a list of numbers that describes layers and tensors, and a byte
 * buffer with their weights. The constructor writes the header, beginNode loads the current node's
 * tensors into shared state, a write overload appends the node's record and parameters, and finish
 * adds the end marker and the name tables. The put functions read that shared state, so beginNode
 * must come before write. Nodes must be taken in graph order, because a node's inputs are looked
 * up among the outputs of earlier ones.
 */
#include "model/record_writer.h"

#include <algorithm>

namespace zeph::model {
namespace {

// Index of the last header value, which beginRecord counts up once per layer.
constexpr int kLayerCountPosition = kQvrtHeaderValues - 1;

/// Asks PriorBox to derive an image size or a step from its inputs.
constexpr int kDerived = -123;

bool Names(const std::vector<NamedTensor>& table, TensorId tensor) {
  return std::any_of(table.begin(), table.end(), [&](const NamedTensor& entry) { return entry.tensor == tensor; });
}

// Copies the bytes as they lie in memory, so numbers keep the byte order of the machine that
// writes the model.
void AppendBytes(std::vector<uint8_t>& bytes, const void* data, size_t size) {
  const auto* first = static_cast<const uint8_t*>(data);
  bytes.insert(bytes.end(), first, first + size);
}

}  // namespace

RecordWriter::RecordWriter(const Graph& graph, int platform, int nameLength)
    : graph_(graph), nameLength_(nameLength), tensors_(graph.tensorCount()) {
  putValues({graph.framework(), 1, 5, 118, 0, platform, 0});
}

// Moves the model out, so the writer must not be used afterwards.
Model RecordWriter::finish() {
  putValues({kQvrtEndMarker});
  putNameTable(graph_.inputs());
  putNameTable(graph_.outputs());
  return std::move(model_);
}

void RecordWriter::putNameTable(const std::vector<NamedTensor>& names) {
  putValues({names.size()});
  for (const NamedTensor& entry : names) {
    // A name may fill all nameLength_ bytes, in which case no zero follows it.
    Require(std::ssize(entry.name) <= nameLength_ && entry.name.find(' ') == std::string::npos, "invalid name");
    const Tensor& tensor = tensors_.at(entry.tensor);
    // Repeats the tag that the producing layer's record gave this tensor. Network inputs use the
    // output slot too, being outputs of Input layers.
    putValues({qvMakeTag(tensor.imageId, kQvrtSlotLayerOutput, tensor.role)});
    std::vector<uint8_t> name(entry.name.begin(), entry.name.end());
    name.resize(nameLength_);
    // Packs two bytes into each value, the first one low: "ab" gives 97 + 98 * 256 = 25185.
    // Shorter names are padded with zeros, and nameLength_ must be even because the loop reads in
    // pairs.
    for (int i = 0; i < nameLength_; i += 2) putValues({name[i] | name[i + 1] << 8});
  }
}

// A tensor listed both as input and output of the network counts as an output, since that table is
// searched first.
uint32_t RecordWriter::roleOf(TensorId tensor) const {
  if (Names(graph_.outputs(), tensor)) return kQvrtRoleNetOutput;
  return Names(graph_.inputs(), tensor) ? kQvrtRoleNetInput : kQvrtRoleInner;
}

uint32_t RecordWriter::newImageId() {
  Require(lastImageId_ < kQvrtMaxImageId, "too many tensors");
  return ++lastImageId_;
}

// Takes the address of the node to find its successors, so it must be the element of
// graph_.nodes() itself and not a copy. A network output is needed to the end, whoever reads it.
bool RecordWriter::isNeededAfter(const Node& node, TensorId tensor) const {
  const auto reads = [&](const Node& later) { return std::count(later.inputs.begin(), later.inputs.end(), tensor); };
  return Names(graph_.outputs(), tensor) || std::any_of(&node + 1, &graph_.nodes().back() + 1, reads);
}

// Chooses the image ids for a node. An in-place layer may reuse the image of its first input only
// if nobody needs that tensor later. A layer that can work only in place gets a copy otherwise: if
// image 3 is still needed, a Reshape record reads 3 and writes 4, and the layer then reads and
// writes 4.
void RecordWriter::beginNode(const Node& node, InPlace inPlace) {
  inputs_.clear();
  for (const TensorId input : node.inputs) inputs_.push_back(tensors_[input]);

  // A node without inputs must come with kNever, which keeps front() from being reached.
  bool overwrites = inPlace != InPlace::kNever && !isNeededAfter(node, node.inputs.front());
  if (inPlace == InPlace::kAlways && !overwrites) {
    // putRecord writes whatever outputs_ holds, so the copy stands there for one record before it
    // becomes the node's input.
    outputs_ = {{newImageId(), kQvrtRoleInner, inputShape()}};
    putRecord(QVRT_LAYER_RESHAPE);  // to the same shape: a copy
    inputs_ = outputs_;
    overwrites = true;
  }

  outputs_.clear();
  for (const TensorId output : node.outputs) {
    // An overwritten image keeps its id, but the output has its own role and shape.
    tensors_[output] = {overwrites ? inputs_.front().imageId : newImageId(), roleOf(output), graph_.shape(output)};
    outputs_.push_back(tensors_[output]);
  }
}

void RecordWriter::putValues(Values values) {
  for (const Value& value : values) model_.proto.push_back(value.stored);
}

// The header must already be in place, for its layer count is raised here. Copies made by
// beginNode are counted as well.
void RecordWriter::beginRecord(QvrtLayerType type, Values fixed) {
  ++model_.proto[kLayerCountPosition];
  putValues({type});
  putValues(fixed);
}

void RecordWriter::putTensor(const Tensor& tensor, uint32_t slot) {
  const Shape& shape = tensor.shape;
  putValues({qvMakeTag(tensor.imageId, slot, tensor.role), shape.dims, shape.channels, shape.height, shape.width});
}

void RecordWriter::putInputs() {
  for (const Tensor& input : inputs_) putTensor(input, kQvrtSlotLayerInput);
}

void RecordWriter::putOutputs() {
  for (const Tensor& output : outputs_) putTensor(output, kQvrtSlotLayerOutput);
}

// Splits the channel count into two factors and writes the second behind each tensor. With 12
// channels and 3 rows, the input has 3 channels followed by 4, the output 4 followed by 3. rows
// must divide the channels; only local copies are changed, so later layers see the full shape.
void RecordWriter::putFactoredTensors(int rows) {
  Tensor input = inputs_.front(), output = outputs_.front();
  const int columns = input.shape.channels / rows;
  input.shape.channels = rows;
  putTensor(input, kQvrtSlotLayerInput);
  putValues({columns});
  output.shape.channels = columns;
  putTensor(output, kQvrtSlotLayerOutput);
  putValues({rows});
}

void RecordWriter::putRecord(QvrtLayerType type, Values fixed) {
  beginRecord(type, fixed);
  putInputs();
  putOutputs();
}

void RecordWriter::putCountedRecord(QvrtLayerType type, Values fixed) {
  beginRecord(type, fixed);
  putValues({inputs_.size()});
  putInputs();
  putOutputs();
}

void RecordWriter::putWord(int32_t word) { AppendBytes(model_.param, &word, sizeof word); }

void RecordWriter::putFloats(const Floats& values) {
  AppendBytes(model_.param, values.data(), values.size() * sizeof(float));
}

// The count is a 32-bit word, so three floats take 16 bytes.
void RecordWriter::putCountedFloats(const Floats& values) {
  putWord(static_cast<int32_t>(values.size()));
  putFloats(values);
}

// The bias block is left out when empty, so the record's bias flag must come from the same test.
void RecordWriter::putFilter(const Floats& weights, const Floats& bias) {
  putWord(kQvrtPrecisionFloat);
  putCountedFloats(weights);
  if (!bias.empty()) putCountedFloats(bias);
}

void RecordWriter::putDeconv(const Deconv& op) {
  const Padding& crop = op.crop;
  putRecord(QVRT_LAYER_DECONV, {op.kernel.y, op.kernel.x, op.stride.y, op.stride.x, op.dilation.y, op.dilation.x,
                                !op.bias.empty(), op.groups, crop.top, crop.bottom, crop.left, crop.right, crop.any()});
  // Only the CEIL framework needs the kernels reordered; for others they go out in the order of
  // Conv.
  if (framework() != QVRT_FRAMEWORK_CEIL) return putFilter(op.weights, op.bias);

  // Swaps the input and output axes within each group. With one group, 2 inputs, 3 outputs and 4
  // taps, the kernel for input 1 and output 0 moves from offset 4 to offset 12. Both channel
  // counts must be multiples of the group count.
  const int inputs = inputShape().channels / op.groups, outputs = op.outChannels / op.groups;
  const int taps = op.kernel.y * op.kernel.x;
  Floats stored;
  for (int group = 0; group < op.groups; ++group) {
    for (int i = 0; i < inputs; ++i) {
      for (int o = 0; o < outputs; ++o) {
        const auto kernel = op.weights.begin() + ((group * outputs + o) * inputs + i) * taps;
        stored.insert(stored.end(), kernel, kernel + taps);
      }
    }
  }
  putFilter(stored, op.bias);
}

void RecordWriter::write(const Input&) { putRecord(QVRT_LAYER_INPIMG); }

void RecordWriter::write(const Conv& op) {
  const Padding& pad = op.pad;
  putRecord(QVRT_LAYER_CONV,
            {op.kernel.y, op.kernel.x, op.stride.y, op.stride.x, op.dilation.y, op.dilation.x, !op.bias.empty(),
             op.groups, pad.top, pad.bottom, pad.left, pad.right, pad.replicate, pad.any(), pad.value, 0});
  putFilter(op.weights, op.bias);
}

void RecordWriter::write(const WholeInputConv& op) {
  const Shape in = inputShape();
  // A convolution with one group per channel and a kernel as large as the plane. The final 1,
  // where Conv writes 0, tells the two apart.
  putRecord(QVRT_LAYER_CONV, {in.height, in.width, 1, 1, 1, 1, !op.bias.empty(), in.channels, 0, 0, 0, 0, 0, 0, 0, 1});
  putFilter(op.weights, op.bias);
}

void RecordWriter::write(const FullyConnected& op) {
  putRecord(QVRT_LAYER_FC, {!op.bias.empty()});
  putFilter(op.weights, op.bias);
}

void RecordWriter::write(const Scale& op) {
  putRecord(QVRT_LAYER_SCALE, {!op.bias.empty()});
  putCountedFloats(op.scale);
  if (!op.bias.empty()) putCountedFloats(op.bias);
}

void RecordWriter::write(const DropOut& op) { putRecord(QVRT_LAYER_DROPOUT, {op.scale}); }

void RecordWriter::write(const Sigmoid&) { putRecord(QVRT_LAYER_SIGMOID); }

void RecordWriter::write(const Softmax& op) {
  putRecord(QVRT_LAYER_SOFTMAX);
  putValues({axisCode(op.axis)});
}

void RecordWriter::write(const Lrn& op) { putRecord(QVRT_LAYER_LRN, {op.size, op.alpha, op.beta, op.withinChannel}); }

void RecordWriter::write(const UpSample& op) {
  putRecord(QVRT_LAYER_UPSAMPLE, {op.factor, op.scale.size()});
  putCountedFloats(op.scale);
}

// The target size is not among the values; it shows in the output tensor's shape.
void RecordWriter::write(const ResizeBilinear& op) { putRecord(QVRT_LAYER_RESIZE_BILINEAR, {op.alignCorners}); }

void RecordWriter::write(const Concat& op) {
  putCountedRecord(QVRT_LAYER_CONCAT);
  putValues({axisCode(op.axis)});
}

// The outputs need a count of their own, and the size of each piece follows from its shape.
void RecordWriter::write(const Slice& op) {
  beginRecord(QVRT_LAYER_SLICE);
  putInputs();
  putValues({outputs_.size()});
  putOutputs();
  putValues({axisCode(op.axis)});
}

// The first axis selects a pair of codes and the order of the other two selects within it: 1, 2, 0
// gives 2 * 1 + 1 = 3.
void RecordWriter::write(const Permute& op) {
  // The codes number the permutations in lexicographic order.
  putRecord(QVRT_LAYER_PERMUTE, {2 * op.order[0] + (op.order[1] > op.order[2])});
}

void RecordWriter::write(const Flatten& op) { putRecord(QVRT_LAYER_FLATTEN, {op.keepChannels, 2}); }

void RecordWriter::write(const Reshape&) { putRecord(QVRT_LAYER_RESHAPE); }

void RecordWriter::write(const ShuffleChannel& op) { putRecord(QVRT_LAYER_SHUFFLE_CHANNEL, {op.groups}); }

void RecordWriter::write(const PriorBox& op) {
  const auto& variances = op.variances;
  putCountedRecord(QVRT_LAYER_PRIORBOX,
                   {op.minSizes.size(), op.maxSizes.size(), op.aspectRatios.size(), op.flip, op.clip, variances[0],
                    variances[1], variances[2], variances[3], kDerived, kDerived, kDerived, kDerived, op.offset});
  // Empty lists are written too, as a bare 0, so the three keep their places.
  for (const Floats* values : {&op.minSizes, &op.maxSizes, &op.aspectRatios}) putCountedFloats(*values);
}

}  // namespace zeph::model
