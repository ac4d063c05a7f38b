// Parses a description into layer units.
#include <algorithm>

#include "base/numeric.h"
#include "nn/cpu/net_build.h"
#include "nn/log.h"
#include "nn/model_reader.h"

namespace zeph {
namespace {

// One value for the image ID, and one for every two characters of the name.
constexpr size_t kNameEntryValues = 1 + kQvrtCpuNameLength / 2;

template <typename T>
QvrtStatus Allocate(Buffer<T>& buffer, size_t count, const char* failure) {
  if (buffer.allocate(count) != POK) return QVRT_FAIL(QVRT_ERR_NO_MEMORY, "%s", failure);
  // The elements get their default values here, before any of them is read or assigned.
  std::uninitialized_value_construct(buffer.begin(), buffer.end());
  return 0;
}

QvrtStatus ReadNameTable(QvrtProtoReader& reader, Buffer<QvrtNameId>& table, const char* allocationFailure) {
  const int32_t count = reader.integer();
  // The count is compared with the values that are left before anything is allocated, so a corrupt
  // one cannot ask for a huge table. The sign is tested first, because the product is unsigned and
  // a negative count would turn into a huge number.
  if (reader.overrun() || count < 0 || count * kNameEntryValues > reader.remaining()) return QVRT_ERR_MODEL;
  RETURN_IF_FAILED(Allocate(table, count, allocationFailure));
  for (QvrtNameId& entry : table) {
    reader.read(entry.uiImgID);
    reader.readName(entry.szName);
  }
  return 0;
}

// One reader goes through both tables, so the inputs must be read before the outputs. The array of
// output images then gets one entry for each named output.
QvrtStatus qvCreateNetInOutImgNameIDMapTabel(QvrtModelProto nameTables, QvrtNet& net) {
  QvrtProtoReader reader(nameTables);
  RETURN_IF_FAILED(ReadNameTable(reader, net.pstInpNameTab, "Err: Malloc NetInputImgIDMapTable is Err.\n"));
  RETURN_IF_FAILED(ReadNameTable(reader, net.pstOutNameTab, "Err: Malloc NetOutputImgIDMapTable is Err.\n"));
  return Allocate(net.pstNetOutImg, net.pstOutNameTab.size(), "Err: Malloc NetOutImgArray is Err.\n");
}

/// Reads the header and the name tables, finds the layer records and allocates what they can need at most.
QvrtStatus qvNetPreCalc(QvrtModelProto proto, QvrtNet& net, QvrtModelProto& records) {
  const std::optional<QvrtModelHeader> header = qvReadModelHeader(proto);
  if (!header) return QVRT_ERR_MODEL;
  if (header->iPlatform != kQvrtPlatformCpu) {
    return QVRT_FAIL(QVRT_ERR_GENERAL, "Platform is error: %d \n", header->iPlatform);
  }
  net.iFramework = header->iFramework;
  net.iLayerNum = header->iLayerNum;
  const std::optional<QvrtModelSections> sections = qvFindModelSections(proto);
  if (!sections) return QVRT_FAIL(QVRT_ERR_MODEL, "ERR: The description has no end marker!\n");
  records = sections->records;

  // Any value that looks like a type code or a tag is counted, so these are upper bounds.
  int64_t layers = 0, inputs = 0, outputs = 0;
  for (const float value : records) {
    const auto word = SaturateCast<int32_t>(value);
    layers += qvFindLayerKind(word) != nullptr;
    inputs += qvTagSlot(word) == kQvrtSlotLayerInput;
    outputs += qvTagSlot(word) == kQvrtSlotLayerOutput;
  }
  // Each record starts with a type code, so a header that promises more layers than there are
  // candidates cannot be right. This also bounds the allocation below by the length of the
  // description.
  if (net.iLayerNum < 0 || net.iLayerNum > layers) return QVRT_FAIL(QVRT_ERR_MODEL, "ERR: Lost Some Layer!\n");

  RETURN_IF_FAILED(Allocate(net.pstLayerUnitHead, net.iLayerNum, "ERR: NULL == pstNet->pstLayerUnitHead!\n"));
  // The tensor lists of the units will be slices of these two buffers, so neither may be
  // reallocated once parsing has begun.
  RETURN_IF_FAILED(Allocate(net.pvdLayerInpTensorBuffer, inputs, "ERR: NULL == pstNet->pvdLayerInpTensorBuffer!\n"));
  RETURN_IF_FAILED(Allocate(net.pvdLayerOutTensorBuffer, outputs, "ERR: NULL == pstNet->pvdLayerOutTensorBuffer!\n"));
  if (const QvrtStatus status = qvCreateNetInOutImgNameIDMapTabel(sections->nameTables, net)) {
    return QVRT_FAIL(status, "qvCreateNetInOutImgNameIDMapTabel Err: %x \n", status);
  }
  return 0;
}

// Counts each row as padded to a multiple of 4 and divides the limit by the channels instead of
// multiplying, so that the test cannot overflow. An image of 3 channels, 10 high and 10 wide, has
// a padded plane of 10 * 12 = 120, which must not exceed a third of the limit. The first test also
// rules out a division by zero.
bool HasValidSize(const QvrtImg& image) {
  if (std::min({image.iImgChnl, image.iImgHgt, image.iImgWth}) < 1) return false;
  const int64_t paddedPlane = image.iImgHgt * AlignUp<int64_t>(image.iImgWth, 4);
  return paddedPlane <= kQvrtMaxElements / image.iImgChnl;
}

/// Reads one layer record after the other. The step of each type is false for a record that cannot be used.
class RecordParser {
 public:
  RecordParser(QvrtModelProto records, std::span<const InpImgMeanNormInf> callerInputs, const QvrtNet& net)
      : reader_(records),
        callerInputs_(callerInputs),
        net_(net),
        freeInputs_(net.pvdLayerInpTensorBuffer.span()),
        freeOutputs_(net.pvdLayerOutTensorBuffer.span()) {}

  // A record is a type code, then fields and tensors in an order that depends on the type. Records
  // have no length, so each step must consume exactly its own values, or the next layer would
  // start in the wrong place.
  bool parse(QvrtLayerUnit& unit, int32_t index) {
    const int32_t type = reader_.integer();
    const QvrtLayerKind* kind = qvFindLayerKind(type);
    if (!kind) return QVRT_FAIL(false, "Error: Unsupported Layer:%d \n", type);
    // The blank record selects the variant's alternative, and with it the step that std::visit
    // calls below.
    unit = {.iLayerIdx = index, .iLayerType = type, .stLayerParam = kind->blankRecord, .pfnForward = kind->forward};
    // Set before the step runs, because the helpers that read tensors and log refusals go through
    // it.
    unit_ = &unit;
    if (!std::visit([this](auto& record) { return step(record); }, unit.stLayerParam)) return false;

    // Has to follow the step, which reads the tensors. Where the kind leaves it to the image IDs,
    // the layer works in place exactly when its input and output have the same ID.
    unit.iOutOfPlace = kind->placement == QvrtPlacement::kByImageId
                           ? qvImageId(unit.input()) != qvImageId(unit.output())
                           : kind->placement == QvrtPlacement::kOutOfPlace;
    // Some steps read values without testing for an overrun, so this last test catches a record
    // that is cut short.
    return !reader_.overrun();
  }

 private:
  bool step(QvrtBNParam&) {
    if (!inputAndOutput()) return false;
    if (keepsChannels()) return true;
    QVRT_LOG("iInpImgC: %d  iOutImgC: %d \n", unit_->input().iImgChnl, unit_->output().iImgChnl);
    return refuse("BN Layer Init Err: %x \n");
  }

  bool step(QvrtConvParam& conv) {
    readFilter(conv);
    reader_.read(conv.stPad.enPadType, conv.stPad.iPadFlag);
    // The pad value is stored as an integer but kept as a float.
    conv.stPad.fPadValue = static_cast<float>(reader_.integer());
    reader_.read(conv.iWholeInput);
    if (!inputAndOutput()) return false;
    // The weight loader divides by the group number, so 0 has to be refused here.
    if (conv.iGroupNum != 0) return true;
    QVRT_LOG("[ERROR] The number of group is 0 in convolutional init.\n");
    return refuse("Conv Layer Init Err: %x \n");
  }

  bool step(QvrtDeconvLayer& deconv) {
    readFilter(deconv);
    reader_.read(deconv.stPad.iPadFlag);
    deconv.iFramework = net_.iFramework;
    if (!inputAndOutput()) return false;
    // As for Conv, the weight loader later divides by this number.
    if (deconv.iGroupNum != 0) return true;
    QVRT_LOG("[ERROR] The number of group is 0 in Deconvolutional init.\n");
    return refuse("Deconv Layer Init Err: %d \n");
  }

  bool step(QvrtInpImgLayer& layer) {
    // The output is read first, because the caller's image is matched by the output's image ID.
    return output() && (takeCallerInput(layer) || refuse("InpImg Layer Init Err: %d \n"));
  }

  bool step(QvrtScaleLayer& layer) {
    return fixed(layer.iBiasTerm) && inputAndOutput() && (keepsChannels() || refuse("Scale Layer Init Err: %x \n"));
  }

  bool step(QvrtRoiPoolLayer& layer) {
    // Needs at least two inputs, with their number stored ahead of them.
    if (!fixed(layer.uiPoolMethod, layer.fSpatialScale) || !countedInputsAndOutput(2)) return false;
    if (keepsChannels()) return true;
    QVRT_LOG("iInpImgC: %d, iOutImgC: %d \n", unit_->input().iImgChnl, unit_->output().iImgChnl);
    return refuse("RoiPool Layer Init Err: %x \n");
  }

  bool step(QvrtPoolingLayer& pool) {
    QvrtPad& pad = pool.stPoolPad;
    pool.iFramework = net_.iFramework;
    return fixed(pool.iStrideWth, pool.iStrideHgt, pool.iKernelWth, pool.iKernelHgt, pool.iIsGlobalPool, pad.iPadTop,
                 pad.iPadBottom, pad.iPadLeft, pad.iPadRight, pad.enPadType, pad.iPadFlag, pool.enPoolType) &&
           inputAndOutput();
  }

  bool step(QvrtUnpoolingLayer& layer) {
    QvrtPoolingLayer& pool = layer.stPool;
    QvrtPad& pad = pool.stPoolPad;
    pool.iFramework = net_.iFramework;
    // Takes the values of the record that have no field, so that those after them are read from
    // the right positions.
    float unused = 0;
    return fixed(layer.iScaleHgt, layer.iScaleWth, unused, unused, unused, unused, pool.iKernelHgt, pool.iKernelWth,
                 pool.iStrideHgt, pool.iStrideWth, pad.iPadTop, pad.iPadLeft, pad.iPadBottom, pad.iPadRight,
                 pad.iPadFlag, pool.enPoolType, unused) &&
           inputs(2) && output();
  }

  bool step(QvrtReluLayer& layer) {
    layer.iFramework = net_.iFramework;
    // Only the number of slopes is in the description; the slopes themselves are loaded with the
    // weights.
    return fixed(layer.enReluMode, layer.stSlopeData.iVectLenth) && inputAndOutput();
  }

  bool step(QvrtSigmoidLayer& layer) {
    layer.iFramework = net_.iFramework;
    return inputAndOutput();
  }

  bool step(QvrtUpSampleLayer& layer) {
    reader_.read(layer.iStrideWth, layer.stScaleData.iVectLenth);
    // The record holds a single stride, which serves both axes.
    layer.iStrideHgt = layer.iStrideWth;
    return inputAndOutput();
  }

  bool step(QvrtLrnLayer& layer) {
    return fixed(layer.iLocalSize, layer.fLrnAlpha, layer.fLrnBeta, layer.enNormRegion) && inputAndOutput();
  }

  bool step(QvrtNormalizeLayer& layer) {
    return fixed(layer.iIsAcrossSpatial, layer.iIsAcrossChannel, layer.iIsChannelShared, layer.fEps) &&
           inputAndOutput();
  }

  bool step(QvrtDetectionOutputLayer& layer) {
    return fixed(layer.iClassNum, layer.iBackgroundLabel, layer.fNmsThreshold, layer.iTopK, layer.iKeepTopK,
                 layer.fConfidenceThreshold) &&
           countedInputsAndOutput(3);
  }

  bool step(QvrtPriorBoxLayer& layer) {
    QvrtPriorBoxParam& param = layer.stParam;
    // Only the lengths of the three arrays are read here. The weight loader compares them with the
    // stored lengths and then fills in the values.
    reader_.read(layer.stMinSizesVec.iVectLenth, layer.stMaxSizesVec.iVectLenth, layer.stAspectRatiosVec.iVectLenth,
                 param.iFlip, param.iClip);
    for (float& variance : param.afVariance) reader_.read(variance);
    return fixed(param.iImgHgt, param.iImgWth, param.fStepHgt, param.fStepWth, param.fOffset) &&
           countedInputsAndOutput(2);
  }

  bool step(QvrtProposalLayer& layer) {
    return fixed(layer.iFeatStride, layer.iBaseSize, layer.iPreNmsTopN, layer.iPostNmsTopN, layer.fNmsThreshold,
                 layer.iMinSize, layer.stRatiosVec.iVectLenth, layer.stScalesVec.iVectLenth) &&
           countedInputsAndOutput(3);
  }

  bool step(QvrtDropOutLayer& layer) { return fixed(layer.fDropOutScale) && inputAndOutput(); }
  bool step(QvrtEltwiseParam& param) { return fixed(param.enEltOp) && countedInputsAndOutput(1); }
  bool step(QvrtFCLayer& layer) { return fixed(layer.iHasBias) && inputAndOutput(); }
  // The operands of && run from left to right and so spell out the order of the record. Softmax,
  // Concat and Slice have their axis after the tensors, so swapping the operands would misread the
  // file.
  bool step(QvrtSoftmaxLayer& layer) { return inputAndOutput() && fixed(layer.iAxis); }
  bool step(QvrtConcatLayer& layer) { return countedInputsAndOutput(1) && fixed(layer.iAxis); }
  // One input, then the number of outputs, the outputs themselves and the axis.
  bool step(QvrtSliceLayer& layer) { return inputs(1) && outputs(reader_.integer()) && fixed(layer.iAxis); }
  bool step(QvrtFlattenLayer& layer) { return fixed(layer.iAxis, layer.iEndAxis) && inputAndOutput(); }
  bool step(QvrtReshapeLayer&) { return inputAndOutput(); }
  bool step(QvrtShuffleChannelLayer& layer) { return fixed(layer.iGroupNum) && inputAndOutput(); }
  bool step(QvrtPermuteLayer& layer) { return fixed(layer.iOrder) && inputAndOutput(); }
  bool step(QvrtResizeBilinearLayer& layer) { return fixed(layer.uiAlignCorners) && inputAndOutput(); }

  /// The values with which Conv and Deconv records start.
  void readFilter(auto& filter) {
    QvrtPad& pad = filter.stPad;
    reader_.read(filter.iKnlSize_h, filter.iKnlSize_w, filter.iStride_h, filter.iStride_w, filter.iDilation_h,
                 filter.iDilation_w, filter.iBiasTerm, filter.iGroupNum, pad.iPadTop, pad.iPadBottom, pad.iPadLeft,
                 pad.iPadRight);
  }

  bool takeCallerInput(QvrtInpImgLayer& layer) const {
    // The caller has to supply exactly as many images as the table of input names lists.
    if (callerInputs_.size() != net_.pstInpNameTab.size()) {
      return QVRT_FAIL(false, "Input Image Num Err: %zu %zu \n", callerInputs_.size(), net_.pstInpNameTab.size());
    }
    const QvrtImg& image = unit_->output();
    const auto match = std::find_if(callerInputs_.begin(), callerInputs_.end(), [&](const InpImgMeanNormInf& input) {
      // Translates the caller's name to an image ID through the net's input table, then compares
      // it with the ID of this layer's output.
      return qvGetImgIDByName(input.szName, net_.pstInpNameTab.span()) == qvImageId(image);
    });
    if (match == callerInputs_.end()) return QVRT_FAIL(false, "No Matched Input Image ID \n");

    const int32_t length = qvMeanNormLength(match->iShape, image);
    // An array is measured only if its flag is 1, since the weight loader copies it only then. It
    // may be longer than needed; the rest is ignored.
    if (match->iShape < 0 || match->iShape > 2 || (match->iHasMean == 1 && std::ssize(match->mean) < length) ||
        (match->iHasNorm == 1 && std::ssize(match->norm) < length)) {
      return QVRT_FAIL(false, "Input Image Mean/Norm Data Err \n");
    }
    layer.uiPixelFmt = match->uiPixelFmt;
    // The two pointers are borrowed from the caller, whose arrays must stay alive until the weight
    // loader has copied them.
    layer.stMeanNorm = {match->iShape, match->iHasMean, match->iHasNorm, match->mean.data(), match->norm.data()};
    return true;
  }

  // Reads the fields in the order of the arguments, which therefore must follow the record. False
  // means that the description ended too early.
  bool fixed(auto&... fields) {
    reader_.read(fields...);
    return !reader_.overrun();
  }

  // Takes `count` images from the front of `free` and lets `list` point at them, with no
  // allocation. With 10 images free and a count of 2, the list gets the first two and 8 remain. A
  // count that is negative or larger than what is left is refused before the span is cut.
  bool tensors(int32_t count, std::span<QvrtImg>& free, QvrtTensVec& list) {
    if (count < 0 || count > std::ssize(free)) return false;
    list = {count, free.data()};
    free = free.subspan(count);
    for (QvrtImg& image : list.span()) {
      reader_.read(image.uiImgTag, image.iImgDims, image.iImgChnl, image.iImgHgt, image.iImgWth);
      if (!HasValidSize(image)) return false;
    }
    return true;
  }

  bool inputs(int32_t count) { return tensors(count, freeInputs_, unit_->stInputs); }
  bool outputs(int32_t count) { return tensors(count, freeOutputs_, unit_->stOutputs); }
  bool output() { return outputs(1); }
  bool inputAndOutput() { return inputs(1) && output(); }
  bool countedInputsAndOutput(int32_t needed) {
    const int32_t count = reader_.integer();
    // `needed` is a minimum, so extra inputs are accepted and read. The minimum also protects
    // later uses of the first input, as in keepsChannels.
    return count >= needed && inputs(count) && output();
  }

  bool keepsChannels() const { return unit_->input().iImgChnl == unit_->output().iImgChnl; }

  /// `format` takes the layer's index.
  bool refuse(const char* format) const { return QVRT_FAIL(false, format, unit_->iLayerIdx); }

  QvrtProtoReader reader_;
  std::span<const InpImgMeanNormInf> callerInputs_;
  // Consulted for the framework and the input names; the tensors are written through the two spans
  // below.
  const QvrtNet& net_;
  // The part of each tensor buffer that no layer has claimed yet. Both shrink from the front as
  // records are parsed.
  std::span<QvrtImg> freeInputs_;
  std::span<QvrtImg> freeOutputs_;
  QvrtLayerUnit* unit_ = nullptr;
};

}  // namespace

QvrtStatus qvCreateModelProto(QvrtModelProto proto, std::span<const InpImgMeanNormInf> inputs, QvrtNet& net) {
  QvrtModelProto records;
  if (const QvrtStatus status = qvNetPreCalc(proto, net, records)) {
    return QVRT_FAIL(status, "qvNetPreCalc Err: %x \n", status);
  }
  // Built after qvNetPreCalc, because the constructor takes spans of the buffers allocated there
  // and `records` is only set by it.
  RecordParser parser(records, inputs, net);
  for (QvrtLayerUnit& unit : net.pstLayerUnitHead) {
    if (!parser.parse(unit, net.iLayerBuilt)) return QVRT_ERR_MODEL;
    // Raised only once a layer is complete, so after a failure it tells how many were parsed. It
    // also serves as the index of the next layer.
    ++net.iLayerBuilt;
  }
  return 0;
}

}  // namespace zeph
