/*
 * Decodes the flat buffer by hand into a plain list of tensors and operators. Table resolves a
 * field's position to a value, an array or further tables, and its reads go through one bounds
 * check. Tensors are read before operators, because the option checks look up the shapes of an
 * operator's input and output. Operators that merely widen constants are folded into the tensors,
 * and the rest are refused if they use an option that Operator has no place for.
 */
#include "tflite/reader.h"

#include <cmath>
#include <cstring>
#include <string_view>

#include "model/graph.h"

namespace zeph::tflite {
namespace {

using model::Require;

// The fields of the format's tables, by position.
enum ModelField { kOperatorCodes = 1, kSubgraphs = 2, kBuffers = 4 };
enum CodeField { kShortCode = 0, kCustomName = 1 };
enum SubgraphField { kTensors, kGraphInputs, kGraphOutputs, kOperators };
enum TensorField { kShape, kType, kBufferIndex };
enum BufferField { kData };
enum OperatorField { kCodeIndex, kInputs, kOutputs, kOptions = 4, kCustomOptions = 5 };
enum WindowField { kPadding, kStrideX, kStrideY };
enum ResizeField { kAlignCorners = 2, kHalfPixelCentres = 3 };
// Where the activation stands in each kind of options table. The depthwise one comes a place
// later, after the depth multiplier.
constexpr int kSumActivation = 0, kConvActivation = 3, kDepthwiseActivation = 4, kPoolActivation = 5;

enum TensorType : int8_t { kFloat32 = 0, kFloat16 = 1 };
constexpr int8_t kDequantizeCode = 6, kSamePadding = 0;

/// A flat buffer's table: it starts with the distance to the list of its fields' offsets.
class Table {
 public:
  /// The table that the offset stored at `reference` leads to.
  Table(std::span<const uint8_t> file, size_t reference) : file_(file), start_(follow(reference)) {}

  template <typename T>
  T scalar(int field, T absent = 0) const {
    // Writers may leave out a field that equals its default, so `absent` must be the format's
    // default for that field.
    const size_t position = find(field);
    return position ? read<T>(position) : absent;
  }

  template <typename T>
  std::vector<T> array(int field) const {
    std::vector<T> values;
    for (size_t position : elements(field, sizeof(T))) values.push_back(read<T>(position));
    return values;
  }

  Table table(int field) const {
    Require(find(field) != 0, "a table is missing");
    return {file_, find(field)};
  }

  std::vector<Table> tables(int field) const {
    std::vector<Table> values;
    // Each element is itself an offset, counted from its own position, so the position is passed
    // on and not the value.
    for (size_t position : elements(field, sizeof(uint32_t))) values.emplace_back(file_, position);
    return values;
  }

 private:
  template <typename T>
  T read(size_t position) const {
    // Comparing with the bytes left, after checking the position, avoids a sum that could wrap
    // around. The copy allows for values that are not aligned.
    Require(position <= file_.size() && sizeof(T) <= file_.size() - position, "an offset leaves the file");
    T value;
    std::memcpy(&value, &file_[position], sizeof value);
    return value;
  }

  size_t follow(size_t reference) const { return reference + read<uint32_t>(reference); }

  /// 0 for a field that is absent.
  size_t find(int field) const {
    // The distance is signed, so the list may lie on either side of the table. It opens with two
    // 16-bit sizes, the first its own, so field 2 has its entry at byte 8. A list of 8 bytes ends
    // before that, and the field counts as absent.
    const size_t list = start_ - read<int32_t>(start_), entry = 4 + 2 * field;
    const size_t offset = entry < read<uint16_t>(list) ? read<uint16_t>(list + entry) : 0;
    return offset ? start_ + offset : 0;
  }

  std::vector<size_t> elements(int field, size_t size) const {
    if (!find(field)) return {};
    const size_t head = follow(find(field)), count = read<uint32_t>(head);
    // Bounds the count before memory is reserved for it: a file of 100 bytes can hold at most 25
    // elements of 4 bytes. read() still checks each element's position.
    Require(count <= file_.size() / size, "an array leaves the file");
    std::vector<size_t> positions(count);
    for (size_t i = 0; i < count; ++i) positions[i] = head + sizeof(uint32_t) + i * size;
    return positions;
  }

  std::span<const uint8_t> file_;
  size_t start_;
};

float WidenHalf(const uint8_t* bytes) {
  const int bits = bytes[0] | bytes[1] << 8, exponent = bits >> 10 & 31, fraction = bits & 1023;
  Require(exponent != 31, "a constant is not finite");
  // Normal numbers are (1024 + fraction) * 2^(exponent - 25): 0x3E00 has exponent 15 and fraction
  // 512, so 1536 / 1024 = 1.5. Exponent 0 marks the subnormal ones, which lack the implied 1024.
  const float magnitude = exponent ? std::ldexp(1024.f + fraction, exponent - 25) : std::ldexp(1.f * fraction, -24);
  return bits >> 15 ? -magnitude : magnitude;
}

Tensor ReadTensor(const Table& table, const std::vector<Table>& buffers) {
  Tensor tensor{table.array<int32_t>(kShape)};
  // A tensor that is computed at run time has an empty buffer and so gets no values. Constants of
  // types other than the two below keep their shape but get no values either.
  const auto bytes = buffers.at(table.scalar<uint32_t>(kBufferIndex)).array<uint8_t>(kData);
  const int8_t type = table.scalar<int8_t>(kType);
  if (type == kFloat16) {
    for (size_t i = 0; i + 2 <= bytes.size(); i += 2) tensor.values.push_back(WidenHalf(&bytes[i]));
  } else if (type == kFloat32) {
    for (size_t i = 0; i + 4 <= bytes.size(); i += 4) std::memcpy(&tensor.values.emplace_back(), &bytes[i], 4);
  }
  return tensor;
}

void RequireNoActivation(const Table& options, int field) {
  Require(options.scalar<int8_t>(field) == 0, "fused activations are not supported");
}

/// The two dilations follow the activation.
void ReadConvOptions(const Table& options, int activationField, Operator& op) {
  RequireNoActivation(options, activationField);
  op.stride = options.scalar<int32_t>(kStrideX);
  op.padsToSame = options.scalar<int8_t>(kPadding) == kSamePadding;
  Require(op.stride > 0 && op.stride == options.scalar<int32_t>(kStrideY), "strides must be equal");
  // The format's default dilation is 1, so an absent field passes. An absent stride reads as 0 and
  // is refused above.
  Require(options.scalar<int32_t>(activationField + 1, 1) == 1 && options.scalar<int32_t>(activationField + 2, 1) == 1,
          "dilation is not supported");
}

void ReadTransposedConvOptions(const Table& table, const Table& code, const Net& net, Operator& op) {
  const auto name = code.array<char>(kCustomName);
  Require(std::string_view(name.data(), name.size()) == "Convolution2DTransposeBias", "unknown custom operation");
  const auto options = table.array<uint8_t>(kCustomOptions);  // the window's fields, in 32 bits each
  const std::vector<int>& filter = net.tensors.at(op.inputs.at(1)).shape;
  // Takes the lowest byte of a little-endian field, at byte 4 for x and byte 8 for y. Filter sides
  // equal to the stride make the windows tile the output without overlap.
  op.stride = options.at(4 * kStrideX);
  Require(options.at(4 * kStrideY) == op.stride && filter.at(1) == op.stride && filter.at(2) == op.stride,
          "a transposed convolution's windows overlap");
}

void ReadOptions(const Table& table, const Table& code, const Net& net, Operator& op) {
  const std::vector<int>&in = net.tensors.at(op.inputs.at(0)).shape, &out = net.tensors.at(op.output).shape;
  switch (op.code) {
    case OpCode::kConv:
      return ReadConvOptions(table.table(kOptions), kConvActivation, op);
    case OpCode::kDepthwiseConv:
      // The importer uses the input's channel count as the number of groups, with one output for
      // each.
      Require(in.at(3) == out.at(3), "depth multipliers are not supported");
      return ReadConvOptions(table.table(kOptions), kDepthwiseActivation, op);
    case OpCode::kTransposedConv:
      return ReadTransposedConvOptions(table, code, net, op);
    case OpCode::kAdd:
    case OpCode::kMul:
      return RequireNoActivation(table.table(kOptions), kSumActivation);
    case OpCode::kGlobalAverage:
      Require(out.at(1) == 1 && out.at(2) == 1, "only global pooling is supported");
      return RequireNoActivation(table.table(kOptions), kPoolActivation);
    case OpCode::kDoubleSize: {
      const Table options = table.table(kOptions);
      Require(out.at(1) == 2 * in.at(1) && out.at(2) == 2 * in.at(2), "a resize must double the size");
      return Require(options.scalar<uint8_t>(kHalfPixelCentres) && !options.scalar<uint8_t>(kAlignCorners),
                     "a resize must use half-pixel centres");
    }
    case OpCode::kLogistic:
    case OpCode::kRelu:
    case OpCode::kHardSwish:
      return;
  }
  // Reached by codes that OpCode does not name, since the cast in ReadNet accepts any number.
  Require(false, "unknown operation");
}

}  // namespace

Net ReadNet(std::span<const uint8_t> file) {
  const Table root(file, 0);
  const Table graph = root.tables(kSubgraphs).at(0);
  const std::vector<Table> codes = root.tables(kOperatorCodes), buffers = root.tables(kBuffers);

  Net net{.input = graph.array<int32_t>(kGraphInputs).at(0), .output = graph.array<int32_t>(kGraphOutputs).at(0)};
  // Keeps the file's order, because operators refer to tensors by index.
  for (const Table& tensor : graph.tables(kTensors)) net.tensors.push_back(ReadTensor(tensor, buffers));
  for (const Table& table : graph.tables(kOperators)) {
    const Table& code = codes.at(table.scalar<uint32_t>(kCodeIndex));
    const int8_t number = code.scalar<int8_t>(kShortCode);
    Operator op{static_cast<OpCode>(number), table.array<int32_t>(kInputs), table.array<int32_t>(kOutputs).at(0)};
    if (number == kDequantizeCode) {
      // The half-precision values were widened when the tensor was read, so a copy does the
      // operator's work. Its readers then find an ordinary constant under the output's number.
      net.tensors.at(op.output).values = net.tensors.at(op.inputs.at(0)).values;
    } else {
      // Needs the inputs and output already set in `op`, and must come before the move below.
      ReadOptions(table, code, net, op);
      net.operators.push_back(std::move(op));
    }
  }
  return net;
}

}  // namespace zeph::tflite
