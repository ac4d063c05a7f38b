// The OpenCL back end's dialect. No layer works in place.
#include "model/record_writer.h"

namespace zeph::model {
namespace {

// Passed by the constructor to RecordWriter, which writes it as the sixth header value.
constexpr int kPlatform = 0;

// These numbers go into the record as they are, so a new code must not shift the others.
enum EltwiseCode { kSum = 0, kDifference = 1, kProduct = 2, kMaximum = 4, kClip = 6, kMaxOfLines = 7 };
enum ReluMode { kPlain, kSharedSlope, kSlopePerChannel, kClampAtSix };

// The write overloads declared here would hide those of RecordWriter; the using-declaration keeps
// the shared encodings, such as Conv and Concat, in the same overload set.
class OpenClWriter : public RecordWriter {
 public:
  explicit OpenClWriter(const Graph& graph) : RecordWriter(graph, kPlatform, kQvrtClNameLength) {}

  Model run() { return writeModel(*this); }

  // With kNever, beginNode gives each output a new image id and never inserts a copying layer.
  InPlace inPlace(const Op&) const { return InPlace::kNever; }

  using RecordWriter::write;

  void write(const Deconv& op) { putDeconv(op); }

  // The shift goes out before the scale, the reverse of the order in the struct.
  void write(const BatchNorm& op) {
    putRecord(QVRT_LAYER_BN);
    putCountedFloats(op.shift);
    putCountedFloats(op.scale);
  }
  void write(const ChannelScale& op) { write(Scale{op.factors}); }
  // Becomes a Scale by ones: addends 3 and 5 give factors 1, 1 and bias 3, 5. The parentheses
  // matter, since braces would make a list of two numbers.
  void write(const ChannelAdd& op) { write(Scale{Floats(op.addends.size(), 1), op.addends}); }

  void write(const Relu& op) {
    // Even without slopes the record announces one value, and a single 0 follows in the
    // parameters.
    if (op.slopes.empty()) return putRelu(kPlain, {0});
    putRelu(op.slopes.size() == 1 ? kSharedSlope : kSlopePerChannel, op.slopes);
  }
  void write(const Relu6&) { putRelu(kClampAtSix, {0}); }

  void write(const Sum& op) { putEltwise(kSum, op.coefficients); }
  void write(const Difference&) { putEltwise(kDifference); }
  void write(const Product&) { putEltwise(kProduct); }
  void write(const Maximum&) { putEltwise(kMaximum); }
  // The upper limit comes first: limits 0 to 1 are stored as the count 2, then 1, then 0.
  void write(const Clip& op) { putEltwise(kClip, {op.high, op.low}); }
  void write(const MaxOfLines& op) {
    putEltwise(kMaxOfLines, op.slopes);
    putCountedFloats(op.offsets);
  }

  void write(const Pooling& op) {
    const Padding& pad = op.pad;
    Require(!(op.average && pad.replicate), "the OpenCL back end pads an average with zeros only");
    // Strides precede kernels here, while Unpooling and Conv put the kernel first. The fifth value
    // is 0, where GlobalPooling writes 1.
    putRecord(QVRT_LAYER_POOLING, {op.stride.y, op.stride.x, op.kernel.y, op.kernel.x, 0, pad.top, pad.bottom, pad.left,
                                   pad.right, pad.replicate, pad.any(), op.average});
  }

  void write(const GlobalPooling& op) {
    // The window is the whole plane, so an 8 x 12 x 12 input gives 1, 1, 12, 12, 1. Whether the
    // result is a vector shows only in the output tensor's shape.
    putRecord(QVRT_LAYER_POOLING, {1, 1, inputShape().height, inputShape().width, 1, 0, 0, 0, 0, 0, 0, op.average});
  }

  void write(const Unpooling& op) {
    Require(!op.pad.any(), "the OpenCL back end unpools without padding");
    putRecord(QVRT_LAYER_UNPOOLING, {op.kernel.y, op.kernel.x, op.stride.y, op.stride.x, 0, 0});
  }

  void write(const DetectionOutput& op) {
    putCountedRecord(QVRT_LAYER_DETECTION_OUTPUT,
                     {op.classes, op.nmsThreshold, op.topK, op.keepTopK, op.confidenceThreshold, op.background});
  }

  void write(const InstanceNorm& op) {
    putRecord(QVRT_LAYER_INSTANCE_NORM);
    putNormalisation(op);
  }

  void write(const GroupNorm& op) {
    putRecord(QVRT_LAYER_GROUP_NORM, {op.groups});
    putNormalisation(op);
  }

  void write(const SpaceToDepth&) { putRecord(QVRT_LAYER_SPACE_DEPTH, {0}); }
  void write(const DepthToSpace&) { putRecord(QVRT_LAYER_SPACE_DEPTH, {1}); }
  void write(const ResizeAlign& op) { putRecord(QVRT_LAYER_RESIZE_ALIGN, {op.alignCorners}); }
  void write(const ChannelOp&) { putRecord(QVRT_LAYER_CHANNEL_OP); }
  void write(const Repack& op) { putRecord(QVRT_LAYER_REPACK, {op.stride}); }

  void write(const ChannelConcat&) {
    putCountedRecord(QVRT_LAYER_CHANNEL_CONCAT, {0});
    putValues({1});  // the second factor of the output's channel count
  }

  // Uses beginRecord because putFactoredTensors writes the tensors itself, each followed by a
  // factor.
  void write(const ChannelTranspose& op) {
    beginRecord(QVRT_LAYER_CHANNEL_TRANSPOSE, {0, 0, 0, 0, 0, 0});
    putFactoredTensors(op.rows);
  }

  // The last two forms put their numbers between the inputs and the outputs, so they cannot use
  // putRecord.
  void write(const Transpose& op) {
    if (op.form == Transpose::kPlain) return putRecord(QVRT_LAYER_TRANSPOSE);
    if (op.form == Transpose::kHeightWidth) {
      beginRecord(QVRT_LAYER_TRANSPOSE_HW, {1});
      putInputs();
      putValues({2, 1, 2});
    } else {
      beginRecord(QVRT_LAYER_TRANSPOSE4);
      putInputs();
      putValues({4, 1, 3, 2, 1});
    }
    putOutputs();
  }

 private:
  // The slopes carry no count in the parameters; their number stands in the record.
  void putRelu(ReluMode mode, const Floats& slopes) {
    putRecord(QVRT_LAYER_RELU, {mode, slopes.size()});
    putFloats(slopes);
  }

  void putEltwise(EltwiseCode code, const Floats& coefficients = {}) {
    putCountedRecord(QVRT_LAYER_ELTWISE, {code});
    putCountedFloats(coefficients);
  }

  template <typename Normalisation>
  void putNormalisation(const Normalisation& op) {
    // Epsilon has no count, but the two lists do, so an empty one still leaves a 0 in its place.
    putFloats({op.epsilon});
    putCountedFloats(op.shift);
    putCountedFloats(op.scale);
  }
};

}  // namespace

// The local sizes go behind everything run() has written: two entries add the number 2 and then
// six values. An empty list adds nothing, not even a 0.
Model WriteOpenClModel(const Graph& graph, const std::vector<std::array<int, 3>>& localSizes) {
  Model model = OpenClWriter(graph).run();
  if (!localSizes.empty()) model.proto.push_back(static_cast<float>(localSizes.size()));
  for (const auto& size : localSizes) model.proto.insert(model.proto.end(), size.begin(), size.end());
  return model;
}

}  // namespace zeph::model
