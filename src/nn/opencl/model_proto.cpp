// Reading a description: the record of every layer type, and what follows the records.
#include <cstdio>

#include "base/numeric.h"
#include "nn/opencl/net_build.h"

namespace zeph {
namespace {

// For kernels, strides, dilations and pads, so that their products fit 32 bits.
constexpr int32_t kMaxWindow = 1 << 14;

constexpr size_t kTensorValues = 5;
constexpr size_t kNameEntryValues = 1 + kQvrtClNameLength / 2;

bool IsWithin(int32_t low, int32_t high, std::initializer_list<int32_t> values) {
  return std::min(values) >= low && std::max(values) <= high;
}

/// A matrix has one channel, and a vector one row too.
bool IsValid(const QvrtClTensor& tensor) {
  return IsWithin(1, 3, {tensor.dims}) && qvIsTensorWithinLimitsCL(tensor) &&
         (tensor.dims > 2 || tensor.channels == 1) && (tensor.dims > 1 || tensor.height == 1);
}

bool IsValid(const QvrtClWindow& w, const QvrtPad& pad) {
  return IsWithin(1, kMaxWindow,
                  {w.iKernelHgt, w.iKernelWth, w.iStrideHgt, w.iStrideWth, w.iDilationHgt, w.iDilationWth}) &&
         IsWithin(0, kMaxWindow, {pad.iPadTop, pad.iPadBottom, pad.iPadLeft, pad.iPadRight});
}

/// The set-up step of every layer type: reads the values after the type code into the layer's record and unit.
class RecordReader {
 public:
  RecordReader(QvrtProtoReader& values, QvrtClLayerUnit& unit) : values_(values), unit_(unit) {}

  /// Whether the record was complete and sound.
  bool succeeded() const {
    const auto areValid = [](const auto& tensors) {
      return std::all_of(tensors.begin(), tensors.end(), [](const QvrtClTensor& tensor) { return IsValid(tensor); });
    };
    return sound_ && !values_.overrun() && areValid(unit_.inputs) && areValid(unit_.outputs);
  }

  void operator()(QvrtClInpImgLayer&) { output(); }
  void operator()(QvrtClBNLayer&) { plainOfSameSides(); }
  void operator()(QvrtClScaleLayer& layer) { plainOfSameSides(layer.iHasBias); }
  void operator()(QvrtClInstanceNormLayer&) { plainOfSameSides(); }
  void operator()(QvrtClGroupNormLayer& layer) { plainOfSameSides(layer.iGroup); }
  void operator()(QvrtClDropOutLayer& layer) { plain(layer.fScale); }
  void operator()(QvrtClFCLayer& layer) { plain(layer.iHasBias); }
  void operator()(QvrtClLrnLayer& layer) {
    plain(layer.iLocalSize, layer.fLrnAlpha, layer.fLrnBeta, layer.enNormRegion);
  }
  void operator()(QvrtClReluLayer& layer) { plain(layer.iMode, layer.iStoredSlopes); }
  void operator()(QvrtClSigmoidLayer&) { plain(); }
  void operator()(QvrtClUpSampleLayer& layer) { plain(layer.iStride, layer.iStoredScales); }
  void operator()(QvrtClFlattenLayer& layer) { plain(layer.iFirstAxis, layer.iSecondAxis); }
  void operator()(QvrtClReshapeLayer&) { plain(); }
  void operator()(QvrtClRepackLayer& layer) { plain(layer.iStride); }
  void operator()(QvrtClShuffleChannelLayer& layer) { plain(layer.iGroup); }
  void operator()(QvrtClPermuteLayer& layer) { plain(layer.iOrder); }
  void operator()(QvrtClResizeBilinearLayer& layer) { plain(layer.iAlignCorners); }
  void operator()(QvrtClResizeAlignLayer& layer) { plain(layer.iAlignCorners); }
  void operator()(QvrtClSpaceDepthLayer& layer) { plain(layer.iMode); }
  void operator()(QvrtClChannelOpLayer&) { plain(); }
  void operator()(QvrtClTransposeLayer&) { plain(); }

  void operator()(QvrtClConvLayer& layer) {
    filter(layer);
    plain(layer.stPad.enPadType, layer.stPad.iPadFlag, layer.stPad.fPadValue, layer.iLayoutFlag);
  }

  void operator()(QvrtClDeconvLayer& layer) {
    filter(layer);
    plain(layer.stPad.iPadFlag);
  }

  void operator()(QvrtClPoolingLayer& layer) {
    QvrtClWindow& window = layer.window;
    QvrtPad& pad = layer.stPoolPad;
    values_.read(window.iStrideHgt, window.iStrideWth, window.iKernelHgt, window.iKernelWth, layer.iIsGlobalPool);
    padWidths(pad);
    plain(pad.enPadType, pad.iPadFlag, layer.enPoolType);
    if (layer.enPoolType == 1) pad.enPadType = QVRT_PAD_CONSTANT;
    require(layer.iIsGlobalPool == 1 || IsValid(window, pad));
  }

  void operator()(QvrtClUnpoolingLayer& layer) {
    auto& words = layer.windowAndStride;
    values_.read(words[2], words[3], words[0], words[1]);
    skip(2);
    input();
    plain();
  }

  void operator()(QvrtClSoftmaxLayer& layer) {
    plain();
    values_.read(layer.iAxisCode);
  }

  void operator()(QvrtClEltwiseLayer& layer) { counted(layer.iOperation); }

  void operator()(QvrtClConcatLayer& layer) {
    counted();
    values_.read(layer.iAxisCode);
  }

  void operator()(QvrtClSliceLayer& layer) {
    input();
    tensorList(unit_.outputs);
    values_.read(layer.iAxisCode);
  }

  void operator()(QvrtClDetectionOutputLayer& layer) {
    counted(layer.iClassNum, layer.fNmsThreshold, layer.iTopK, layer.iKeepTopK, layer.fConfidenceThreshold,
            layer.iBackgroundLabel);
    require(unit_.inputs.size() >= 3);
  }

  void operator()(QvrtClPriorBoxLayer& layer) {
    values_.read(layer.stMinSizes.count, layer.stMaxSizes.count, layer.stAspectRatios.count, layer.iFlip, layer.iClip);
    for (float& variance : layer.variances) values_.read(variance);
    counted(layer.iImageHgt, layer.iImageWth, layer.fStepH, layer.fStepW, layer.fOffset);
    require(unit_.inputs.size() >= 2);
  }

  void operator()(QvrtClChannelConcatLayer&) {
    skip(1);
    counted();
    secondChannelFactor(unit_.outputs.back());
  }

  void operator()(QvrtClChannelTransposeLayer& layer) {
    skip(6);
    QvrtClTensor& in = input();
    layer.iTransposeHgt = in.channels;
    layer.iTransposeWth = secondChannelFactor(in);
    QvrtClTensor& out = output();
    secondChannelFactor(out);
    in.dims = out.dims = 3;
    require(layer.iTransposeHgt >= 1);
  }

  void operator()(QvrtClTransposeHWLayer& layer) {
    values_.read(layer.iEnable);
    ordered(layer.order);
  }

  void operator()(QvrtClTranspose4Layer& layer) { ordered(layer.order); }

 private:
  void require(bool condition) { sound_ = sound_ && condition; }

  void skip(int count) {
    while (count-- > 0) values_.real();
  }

  QvrtClTensor& tensor(Vector<QvrtClTensor>& list) {
    QvrtClTensor& added = list.emplace_back();
    values_.read(added.tag, added.dims, added.channels, added.height, added.width);
    return added;
  }
  QvrtClTensor& input() { return tensor(unit_.inputs); }
  QvrtClTensor& output() { return tensor(unit_.outputs); }

  void tensorList(Vector<QvrtClTensor>& list) {
    const int32_t count = values_.integer();
    require(count >= 1 && static_cast<size_t>(count) <= values_.remaining() / kTensorValues);
    for (int i = 0; sound_ && i < count; ++i) tensor(list);
  }

  /// Some tensors have a sixth value, by which their channel count is multiplied.
  int32_t secondChannelFactor(QvrtClTensor& factored) {
    const int32_t factor = values_.integer();
    factored.channels = SaturateCast<int32_t>(int64_t{factored.channels} * factor);
    return factor;
  }

  /// Fixed values, an input, the output.
  template <typename... Fields>
  void plain(Fields&... fields) {
    values_.read(fields...);
    input();
    output();
  }

  template <typename... Fields>
  void plainOfSameSides(Fields&... fields) {
    plain(fields...);
    require(qvHasSameSidesCL(unit_.inputs[0], unit_.outputs[0]));
  }

  /// Fixed values, a count and that many inputs, the output.
  template <typename... Fields>
  void counted(Fields&... fields) {
    values_.read(fields...);
    tensorList(unit_.inputs);
    output();
  }

  /// The input, a counted order of axes, the output.
  void ordered(std::span<int32_t> order) {
    input();
    require(values_.integer() == std::ssize(order));
    for (int32_t& axis : order) values_.read(axis);
    output();
  }

  void padWidths(QvrtPad& pad) { values_.read(pad.iPadTop, pad.iPadBottom, pad.iPadLeft, pad.iPadRight); }

  void filter(QvrtClFilter& layer) {
    QvrtClWindow& window = layer.window;
    values_.read(window.iKernelHgt, window.iKernelWth, window.iStrideHgt, window.iStrideWth, window.iDilationHgt,
                 window.iDilationWth, layer.iHasBias, layer.iGroup);
    padWidths(layer.stPad);
    require(IsValid(window, layer.stPad));
  }

  QvrtProtoReader& values_;
  QvrtClLayerUnit& unit_;
  bool sound_ = true;
};

std::optional<QvrtClLayer> EmptyLayer(int32_t code) {
  switch (code) {
    case QVRT_LAYER_BN:
      return QvrtClBNLayer();
    case QVRT_LAYER_CONV:
      return QvrtClConvLayer();
    case QVRT_LAYER_DROPOUT:
      return QvrtClDropOutLayer();
    case QVRT_LAYER_ELTWISE:
      return QvrtClEltwiseLayer();
    case QVRT_LAYER_FC:
      return QvrtClFCLayer();
    case QVRT_LAYER_LRN:
      return QvrtClLrnLayer();
    case QVRT_LAYER_POOLING:
      return QvrtClPoolingLayer();
    case QVRT_LAYER_RELU:
      return QvrtClReluLayer();
    case QVRT_LAYER_SOFTMAX:
      return QvrtClSoftmaxLayer();
    case QVRT_LAYER_DECONV:
      return QvrtClDeconvLayer();
    case QVRT_LAYER_INPIMG:
      return QvrtClInpImgLayer();
    case QVRT_LAYER_CONCAT:
      return QvrtClConcatLayer();
    case QVRT_LAYER_SCALE:
      return QvrtClScaleLayer();
    case QVRT_LAYER_SIGMOID:
      return QvrtClSigmoidLayer();
    case QVRT_LAYER_UPSAMPLE:
      return QvrtClUpSampleLayer();
    case QVRT_LAYER_SLICE:
      return QvrtClSliceLayer();
    case QVRT_LAYER_FLATTEN:
      return QvrtClFlattenLayer();
    case QVRT_LAYER_DETECTION_OUTPUT:
      return QvrtClDetectionOutputLayer();
    case QVRT_LAYER_RESHAPE:
      return QvrtClReshapeLayer();
    case QVRT_LAYER_REPACK:
      return QvrtClRepackLayer();
    case QVRT_LAYER_PRIORBOX:
      return QvrtClPriorBoxLayer();
    case QVRT_LAYER_SHUFFLE_CHANNEL:
      return QvrtClShuffleChannelLayer();
    case QVRT_LAYER_UNPOOLING:
      return QvrtClUnpoolingLayer();
    case QVRT_LAYER_PERMUTE:
      return QvrtClPermuteLayer();
    case QVRT_LAYER_RESIZE_BILINEAR:
      return QvrtClResizeBilinearLayer();
    case QVRT_LAYER_CHANNEL_CONCAT:
      return QvrtClChannelConcatLayer();
    case QVRT_LAYER_CHANNEL_TRANSPOSE:
      return QvrtClChannelTransposeLayer();
    case QVRT_LAYER_INSTANCE_NORM:
      return QvrtClInstanceNormLayer();
    case QVRT_LAYER_SPACE_DEPTH:
      return QvrtClSpaceDepthLayer();
    case QVRT_LAYER_CHANNEL_OP:
      return QvrtClChannelOpLayer();
    case QVRT_LAYER_TRANSPOSE_HW:
      return QvrtClTransposeHWLayer();
    case QVRT_LAYER_RESIZE_ALIGN:
      return QvrtClResizeAlignLayer();
    case QVRT_LAYER_GROUP_NORM:
      return QvrtClGroupNormLayer();
    case QVRT_LAYER_TRANSPOSE:
      return QvrtClTransposeLayer();
    case QVRT_LAYER_TRANSPOSE4:
      return QvrtClTranspose4Layer();
    default:
      return std::nullopt;
  }
}

QvrtStatus SetUpLayer(QvrtProtoReader& values, Vector<QvrtClLayerUnit>& units) {
  const int32_t code = values.integer();
  if (values.overrun()) return QVRT_CL_ERR_MODEL;
  std::optional<QvrtClLayer> layer = EmptyLayer(code);
  if (!layer) return QVRT_CL_ERR_UNSUPPORTED_LAYER;

  units.push_back({std::move(*layer)});
  RecordReader reader(values, units.back());
  std::visit(reader, units.back().layer);
  if (reader.succeeded()) return 0;
  if (code == QVRT_LAYER_DETECTION_OUTPUT) std::printf("qvDetectionOutputLayerSetup_cl Err: %x \n", QVRT_CL_ERR_MODEL);
  return QVRT_CL_ERR_MODEL;
}

QvrtStatus ReadNameTable(QvrtProtoReader& values, Vector<QvrtClNameEntry>& table) {
  const int32_t count = values.integer();
  if (values.overrun() || count < 0 || static_cast<size_t>(count) > values.remaining() / kNameEntryValues) {
    return QVRT_CL_ERR_MODEL;
  }
  table.resize(count);
  for (QvrtClNameEntry& entry : table) {
    values.read(entry.id);
    values.readName(entry.name);
  }
  return 0;
}

/// A tail that is not exactly such a list is no error: the net then has none.
void ReadLocalSizes(QvrtProtoReader& values, QvrtClNetCtx& ctx) {
  const int32_t count = values.integer();
  if (count < 1 || values.remaining() != size_t{3} * count) return;
  ctx.pfLocalSize.resize(count);
  for (auto& size : ctx.pfLocalSize) {
    for (uint16_t& side : size) side = SaturateCast<uint16_t>(values.real());
  }
}

}  // namespace

QvrtStatus qvSetupLayersCL(QvrtModelProto proto, QvrtClNet& net) {
  const std::optional<QvrtModelHeader> header = qvReadModelHeader(proto);
  const std::optional<QvrtModelSections> sections = qvFindModelSections(proto);
  if (!header || !sections || header->iLayerNum < 0) return QVRT_CL_ERR_MODEL;
  net.stHeader = *header;
  net.stCtx.iLayerNum = header->iLayerNum;

  QvrtProtoReader tail(sections->nameTables);
  RETURN_IF_FAILED(ReadNameTable(tail, net.pstInpNameTab));
  RETURN_IF_FAILED(ReadNameTable(tail, net.pstOutNameTab));
  ReadLocalSizes(tail, net.stCtx);

  QvrtProtoReader records(sections->records);
  for (int i = 0; i < header->iLayerNum; ++i) RETURN_IF_FAILED(SetUpLayer(records, net.units));
  return 0;
}

}  // namespace zeph
