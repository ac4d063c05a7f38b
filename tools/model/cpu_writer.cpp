// The CPU back end's dialect.
#include <cmath>

#include "model/record_writer.h"

namespace zeph::model {
namespace {

// The records hold these as numbers, so the order of the names is part of the format; the same
// goes for ReluMode.
enum EltwiseCode { kProduct, kSum, kMaximum, kChannelScale, kChannelAdd };
enum ReluMode { kPlain, kSharedSlope, kSlopePerChannel, kClampAtSix };

template <typename... Ops>
bool IsAnyOf(const Op& op) {
  return (std::holds_alternative<Ops>(op) || ...);
}

// Restates the operations that this back end stores in its own way or cannot run in full. These
// overloads of write would hide all of RecordWriter's, so the using-declaration brings back those
// for the remaining operations.
class CpuWriter : public RecordWriter {
 public:
  explicit CpuWriter(const Graph& graph) : RecordWriter(graph, kQvrtPlatformCpu, kQvrtCpuNameLength) {}

  Model run() { return writeModel(*this); }

  // The activations may overwrite their input freely except under QVRT_FRAMEWORK_SAME, where, like
  // BatchNorm, they do so only if it is dead. An operation that is not named here never works in
  // place.
  InPlace inPlace(const Op& op) const {
    if (IsAnyOf<DropOut, Lrn, Scale, Softmax>(op)) return InPlace::kAlways;
    if (IsAnyOf<Relu, Relu6, Sigmoid>(op)) {
      return framework() == QVRT_FRAMEWORK_SAME ? InPlace::kIfInputIsDead : InPlace::kAlways;
    }
    return IsAnyOf<BatchNorm>(op) ? InPlace::kIfInputIsDead : InPlace::kNever;
  }

  using RecordWriter::write;

  void write(const Conv& op) {
    Require(op.pad.value == std::trunc(op.pad.value), "the CPU back end pads with whole numbers only");
    RecordWriter::write(op);
  }

  // A missing bias becomes one zero per output, which leaves the result as it was.
  void write(const FullyConnected& op) {
    Require(op.form == FullyConnected::kVector, "on the CPU back end a fully connected layer gives a vector");
    // The kernel runs only with a bias.
    RecordWriter::write(FullyConnected{op.outputs, op.weights, op.bias.empty() ? Floats(op.outputs) : op.bias});
  }

  void write(const Softmax& op) {
    Require(op.axis != 2, "the CPU back end has no softmax along the rows of an image");
    RecordWriter::write(op);
  }

  void write(const Deconv& op) { putDeconv(op); }

  void write(const BatchNorm& op) {
    putRecord(QVRT_LAYER_BN);
    putCountedFloats(op.scale);
    putCountedFloats(op.shift);
  }

  // Without slopes the record is mode 0 with a count of 1 and a slope of 0; one slope gives mode
  // 1, and 64 slopes give mode 2 with a count of 64.
  void write(const Relu& op) {
    if (op.slopes.empty()) return putRelu(kPlain, {0});
    putRelu(op.slopes.size() == 1 ? kSharedSlope : kSlopePerChannel, op.slopes);
  }
  void write(const Relu6&) { putRelu(kClampAtSix, {0}); }

  // ShapeRules gives a product the shape of its largest factor, wherever that stands, so equal
  // shapes here mean that no factor is larger than the first.
  void write(const Product&) {
    Require(inputShape() == outputShape(), "the CPU back end needs the largest factor first");
    putCountedRecord(QVRT_LAYER_ELTWISE, {kProduct});
  }
  void write(const Maximum&) { putCountedRecord(QVRT_LAYER_ELTWISE, {kMaximum}); }
  void write(const Sum& op) { putEltwise(kSum, op.coefficients); }
  void write(const ChannelScale& op) { putEltwise(kChannelScale, op.factors); }
  void write(const ChannelAdd& op) { putEltwise(kChannelAdd, op.addends); }

  void write(const Pooling& op) {
    const Padding& pad = op.pad;
    putRecord(QVRT_LAYER_POOLING, {op.stride.x, op.stride.y, op.kernel.x, op.kernel.y, 0, pad.top, pad.bottom, pad.left,
                                   pad.right, pad.replicate, pad.any(), op.average});
  }

  // The pooling record with a window over the whole input: one 7 wide and 5 high gives 1, 1, 7, 5,
  // and the fifth value is 1 instead of 0.
  void write(const GlobalPooling& op) {
    putRecord(QVRT_LAYER_POOLING, {1, 1, inputShape().width, inputShape().height, 1, 0, 0, 0, 0, 0, 0, op.average});
  }

  // Unlike in the pooling record, y goes before x, and the pads run top, left, bottom, right.
  void write(const Unpooling& op) {
    const Padding& pad = op.pad;
    // The two scales at the front only have to be equal and not zero.
    putRecord(QVRT_LAYER_UNPOOLING, {op.stride.y, op.stride.y, 0, 0, 0, 0, op.kernel.y, op.kernel.x, op.stride.y,
                                     op.stride.x, pad.top, pad.left, pad.bottom, pad.right, pad.any(), 0, 0});
  }

  void write(const Normalize& op) {
    putRecord(QVRT_LAYER_NORMALIZE, {op.acrossSpatial, op.acrossChannels, op.scale.size() == 1, op.epsilon});
    putCountedFloats(op.scale);
  }

  void write(const RoiPool& op) { putCountedRecord(QVRT_LAYER_ROIPOOL, {op.average, op.spatialScale}); }

  void write(const DetectionOutput& op) {
    putCountedRecord(QVRT_LAYER_DETECTION_OUTPUT,
                     {op.classes, op.background, op.nmsThreshold, op.topK, op.keepTopK, op.confidenceThreshold});
  }

  void write(const Proposal& op) {
    putCountedRecord(QVRT_LAYER_PROPOSAL, {op.featureStride, op.baseSize, op.preNmsTopN, op.postNmsTopN,
                                           op.nmsThreshold, op.minSize, op.ratios.size(), op.scales.size()});
    putCountedFloats(op.ratios);
    putCountedFloats(op.scales);
  }

 private:
  // The count is already in the record, so the slopes follow without another.
  void putRelu(ReluMode mode, const Floats& slopes) {
    putRecord(QVRT_LAYER_RELU, {mode, slopes.size()});
    putFloats(slopes);
  }

  void putEltwise(EltwiseCode code, const Floats& coefficients) {
    putCountedRecord(QVRT_LAYER_ELTWISE, {code});
    putCountedFloats(coefficients);
  }
};

}  // namespace

Model WriteCpuModel(const Graph& graph) { return CpuWriter(graph).run(); }

}  // namespace zeph::model
