// The forward entries, each of which hands a layer's record and images to its kernel, and their table.
#include "nn/cpu/layer_table.h"

#include "nn/cpu/super_net.h"
#include "nn/log.h"

namespace zeph {
namespace {

using Unit = QvrtLayerUnit;

// Dereferences get_if's result without a null check, so stLayerParam must already hold the
// alternative that the caller names. The table at the end of the file keeps this true: where a
// forward entry reads a record, its row's blank record has that same type.
template <typename Record>
const Record& RecordOf(const Unit& unit) {
  return *std::get_if<Record>(&unit.stLayerParam);
}

// Chooses between the two forms that some kernels have. A map of two dimensions takes the image
// form, just like one of three.
bool IsVector(const QvrtImg& image) { return image.iImgDims == 1; }

// Hands the status back unchanged, so that it can wrap a kernel call in a return statement. The
// code is logged in hexadecimal: QVRT_ERR_CONCAT, 644, appears as 284.
QvrtStatus Logged(QvrtStatus status) {
  if (status != 0) QVRT_LOG("%x \n", status);
  return status;
}

QvrtStatus qvBNForward_neon(const Unit& unit) {
  return Logged(qvBatchNorm_neon(unit.input(), RecordOf<QvrtBNParam>(unit), unit.output()));
}

QvrtStatus qvConvForward_neon(const Unit& unit) {
  const auto& param = RecordOf<QvrtConvParam>(unit);
  // Only the exact value 1 selects the whole-input routine; any other value goes to the one for
  // groups. Both take the same arguments, so a single call below serves either.
  const auto convolve = param.iWholeInput == 1 ? qvConvWholeInput_neon : qvConvGroups_neon;
  const QvrtStatus status = convolve(unit.input(), param, unit.output());
  if (status != 0) QVRT_LOG(" %x \n", status);
  return status;
}

QvrtStatus qvDropOutForward_neon(const Unit& unit) {
  const float scale = RecordOf<QvrtDropOutLayer>(unit).fDropOutScale;
  if (IsVector(unit.input())) return Logged(qvDropOutVec_neon(unit.input().vector(), unit.output().vector(), scale));
  return qvDropOut_neon(unit.input(), unit.output(), scale);  // the image form's refusals go unlogged
}

// Passes both tensor lists whole, because the number of inputs varies from layer to layer.
QvrtStatus qvEltwiseForward_neon(const Unit& unit) {
  return Logged(qvEltwise_neon(unit.stInputs, RecordOf<QvrtEltwiseParam>(unit), unit.stOutputs));
}

QvrtStatus qvFCForward_neon(const Unit& unit) {
  return Logged(qvFullyConnected_neon(unit.input(), RecordOf<QvrtFCLayer>(unit), unit.output()));
}

QvrtStatus qvLrnForward_neon(const Unit& unit) {
  return Logged(qvLrn_neon(unit.input(), RecordOf<QvrtLrnLayer>(unit), unit.output()));
}

QvrtStatus qvPoolingForward_neon(const Unit& unit) {
  const auto& layer = RecordOf<QvrtPoolingLayer>(unit);
  // The windowed kernel comes first, for any flag other than 1. For global pooling the form
  // depends on the dimensions of the output, whereas dropout, ReLU and sigmoid look at their
  // input.
  if (layer.iIsGlobalPool != 1) return Logged(qvPooling_neon(unit.input(), layer, unit.output()));
  if (IsVector(unit.output())) return Logged(qvGlobalPoolingVec_neon(unit.input(), layer, unit.output().vector()));
  return Logged(qvGlobalPooling_neon(unit.input(), layer, unit.output()));
}

QvrtStatus qvReluForward_neon(const Unit& unit) {
  const auto& layer = RecordOf<QvrtReluLayer>(unit);
  if (IsVector(unit.input())) return Logged(qvReluVec_neon(unit.input().vector(), layer, unit.output().vector()));
  return Logged(qvRelu_neon(unit.input(), layer, unit.output()));
}

QvrtStatus qvSoftmaxForward_neon(const Unit& unit) {
  return Logged(qvSoftmax_neon(unit.input(), unit.output(), RecordOf<QvrtSoftmaxLayer>(unit).iAxis));
}

QvrtStatus qvDeconvForward_neon(const Unit& unit) {
  return Logged(qvDeconvolution_neon(unit.input(), RecordOf<QvrtDeconvLayer>(unit), unit.output()));
}

// Hands over no input map, so whatever the kernel reads has to be reachable from the record. Its
// status is returned without being logged here.
QvrtStatus qvInpImgForward_neon(const Unit& unit) {
  return qvInpImgProcess_neon(RecordOf<QvrtInpImgLayer>(unit), unit.output());
}

// The axis goes on in its encoded form, 256 x dims + axis, and qvConcat decodes it against the
// first input.
QvrtStatus qvConcatForward_neon(const Unit& unit) {
  return Logged(qvConcat(unit.stInputs, RecordOf<QvrtConcatLayer>(unit).iAxis, unit.output()));
}

QvrtStatus qvScaleForward_neon(const Unit& unit) {
  return Logged(qvScale_neon(unit.input(), RecordOf<QvrtScaleLayer>(unit), unit.output()));
}

// Needs two inputs in this order. input(index) does no bounds check, so the net must have supplied
// both before the layer runs.
QvrtStatus qvRoiPoolForward_neon(const Unit& unit) {
  return Logged(qvRoiPooling(unit.input(0), unit.input(1), RecordOf<QvrtRoiPoolLayer>(unit), unit.output()));
}

QvrtStatus qvSigmoidForward_neon(const Unit& unit) {
  if (IsVector(unit.input())) return Logged(qvSigmoidVec_neon(unit.input().vector(), unit.output().vector()));
  return Logged(qvSigmoid_neon(unit.input(), unit.output()));
}

QvrtStatus qvUpSampleForward_neon(const Unit& unit) {
  const auto& layer = RecordOf<QvrtUpSampleLayer>(unit);
  const int stride = layer.iStrideWth;
  // The kernels below are chosen by a single number, so unequal strides are refused before the
  // choice is made.
  if (stride != layer.iStrideHgt) {
    return QVRT_FAIL(QVRT_ERR_GENERAL, "[ERROR] The stride of height is not equal to the width in upsample.\n");
  }
  // Four strides have a kernel of their own. Any other, such as 3, leaves the pointer null and
  // falls through to the general routine below.
  const auto kernel = stride == 2    ? qvUpSampling2x2_neon
                      : stride == 4  ? qvUpSampling4x4_neon
                      : stride == 8  ? qvUpSampling8x8_neon
                      : stride == 16 ? qvUpSampling16x16_neon
                                     : nullptr;
  if (kernel) {
    if (kernel(unit.input(), layer.stScaleData, unit.output()) == 0) return 0;
    // The kernel's own status is dropped in favour of QVRT_ERR_GENERAL; the log tells which kernel
    // it was, so a stride of 4 prints qvUpSampling4x4_neon.
    return QVRT_FAIL(QVRT_ERR_GENERAL, "[ERROR] qvUpSampling%dx%d_neon\n", stride, stride);
  }
  if (qvUpSampling_c(unit.input(), stride, stride, layer.stScaleData, unit.output()) == 0) return 0;
  return QVRT_FAIL(QVRT_ERR_GENERAL, "[ERROR] qvUpSampling_c\n");
}

// The mirror image of Concat: one input, and the whole list of outputs.
QvrtStatus qvSliceForward_neon(const Unit& unit) {
  return Logged(qvSlice(unit.input(), RecordOf<QvrtSliceLayer>(unit).iAxis, unit.stOutputs));
}

QvrtStatus qvNormalizeForward_neon(const Unit& unit) {
  return Logged(qvNormalize_neon(unit.input(), RecordOf<QvrtNormalizeLayer>(unit), unit.output()));
}

QvrtStatus qvFlattenForward_neon(const Unit& unit) {
  return Logged(qvFlatten(unit.input(), RecordOf<QvrtFlattenLayer>(unit), unit.output()));
}

QvrtStatus qvDetectionOutputForward(const Unit& unit) {
  // The net supplies location before confidence, while the kernel takes confidence first. All
  // three maps have the same type, so the compiler would not notice a swap; the named references
  // keep the order visible.
  const QvrtImg &location = unit.input(0), &confidence = unit.input(1), &priors = unit.input(2);
  return qvDetectionOutput_c(confidence, location, priors, RecordOf<QvrtDetectionOutputLayer>(unit), unit.output());
}

// Reads no record, since the two maps are all that the kernel is given.
QvrtStatus qvReshapeForward(const Unit& unit) { return qvReshape_c(unit.input(), unit.output()); }

QvrtStatus qvPriorBoxForward_neon(const Unit& unit) {
  return Logged(qvPriorBox(unit.input(0), unit.input(1), RecordOf<QvrtPriorBoxLayer>(unit), unit.output()));
}

QvrtStatus qvShuffleChannelForward_neon(const Unit& unit) {
  return Logged(qvShuffleChannel_c(unit.input(), RecordOf<QvrtShuffleChannelLayer>(unit).iGroupNum, unit.output()));
}

QvrtStatus qvUnpoolingForward_neon(const Unit& unit) {
  const auto& layer = RecordOf<QvrtUnpoolingLayer>(unit);
  // Zero has to be tested separately, because two zero scales would pass the equality test that
  // follows.
  if (layer.iScaleHgt == 0 || layer.iScaleWth == 0) {
    return QVRT_FAIL(QVRT_ERR_GENERAL, "[ERROR] The Scale of Unpooling!\n");
  }
  if (layer.iScaleHgt != layer.iScaleWth) {
    return QVRT_FAIL(QVRT_ERR_GENERAL, "[ERROR] The Scale of height is not equal to the width in unpooling.\n");
  }
  // The scales serve only for the checks above. The kernel gets the two inputs and stPool, and a
  // failure of any kind is reported as QVRT_ERR_GENERAL.
  if (qvUnpooling_c(unit.input(0), unit.input(1), layer.stPool, unit.output()) == 0) return 0;
  return QVRT_FAIL(QVRT_ERR_GENERAL, "[ERROR] qvUnpooling_c!\n");
}

QvrtStatus qvPermuteForward_neon(const Unit& unit) {
  return Logged(qvPermute(unit.input(), RecordOf<QvrtPermuteLayer>(unit).iOrder, unit.output()));
}

QvrtStatus qvResizeBilinearForward_neon(const Unit& unit) {
  const uint32_t alignCorners = RecordOf<QvrtResizeBilinearLayer>(unit).uiAlignCorners;
  return Logged(qvResizeBilinear_neon(unit.input(), alignCorners, unit.output()));
}

QvrtStatus qvProposalForward_neon(const Unit& unit) {
  QvrtImg found = unit.output();  // the kernel shrinks it; the net keeps the planned shape
  return Logged(qvProposal_c(unit.input(0), unit.input(1), unit.input(2), RecordOf<QvrtProposalLayer>(unit), found));
}

using enum QvrtPlacement;

// Each row ties a type code to its log name, the placement of its output, an empty record and its
// forward entry. The blank record also fixes which variant alternative a layer of that type holds,
// so it must change together with the type that the entry passes to RecordOf. A new layer type
// needs its record among the alternatives of QvrtLayerRecord as well as a row here, and the blank
// must be a constant expression because the table is constexpr. The order of the rows matters only
// if a code appears twice.
constexpr QvrtLayerKind kLayerKinds[] = {
    {QVRT_LAYER_BN, "BN", kByImageId, QvrtBNParam{}, qvBNForward_neon},
    {QVRT_LAYER_CONV, "Conv", kByImageId, QvrtConvParam{}, qvConvForward_neon},
    {QVRT_LAYER_DROPOUT, "DropOut", kInPlace, QvrtDropOutLayer{}, qvDropOutForward_neon},
    {QVRT_LAYER_ELTWISE, "Elt", kOutOfPlace, QvrtEltwiseParam{}, qvEltwiseForward_neon},
    {QVRT_LAYER_FC, "FC", kOutOfPlace, QvrtFCLayer{}, qvFCForward_neon},
    {QVRT_LAYER_LRN, "Lrn", kInPlace, QvrtLrnLayer{}, qvLrnForward_neon},
    {QVRT_LAYER_POOLING, "Pool", kOutOfPlace, QvrtPoolingLayer{}, qvPoolingForward_neon},
    {QVRT_LAYER_RELU, "Relu", kByImageId, QvrtReluLayer{}, qvReluForward_neon},
    {QVRT_LAYER_SOFTMAX, "Soft", kByImageId, QvrtSoftmaxLayer{}, qvSoftmaxForward_neon},
    {QVRT_LAYER_DECONV, "DeConv", kOutOfPlace, QvrtDeconvLayer{}, qvDeconvForward_neon},
    {QVRT_LAYER_INPIMG, "InpImg", kOutOfPlace, QvrtInpImgLayer{}, qvInpImgForward_neon},
    {QVRT_LAYER_CONCAT, "Conc", kOutOfPlace, QvrtConcatLayer{}, qvConcatForward_neon},
    {QVRT_LAYER_SCALE, "Scale", kByImageId, QvrtScaleLayer{}, qvScaleForward_neon},
    {QVRT_LAYER_ROIPOOL, "RoiPool", kOutOfPlace, QvrtRoiPoolLayer{}, qvRoiPoolForward_neon},
    {QVRT_LAYER_SIGMOID, "Sigmoid", kByImageId, QvrtSigmoidLayer{}, qvSigmoidForward_neon},
    {QVRT_LAYER_UPSAMPLE, "UpSample", kOutOfPlace, QvrtUpSampleLayer{}, qvUpSampleForward_neon},
    {QVRT_LAYER_SLICE, "Slice", kOutOfPlace, QvrtSliceLayer{}, qvSliceForward_neon},
    {QVRT_LAYER_NORMALIZE, "Normalize", kOutOfPlace, QvrtNormalizeLayer{}, qvNormalizeForward_neon},
    {QVRT_LAYER_FLATTEN, "Flatten", kOutOfPlace, QvrtFlattenLayer{}, qvFlattenForward_neon},
    {QVRT_LAYER_DETECTION_OUTPUT, "DetectionOutput", kOutOfPlace, QvrtDetectionOutputLayer{}, qvDetectionOutputForward},
    {QVRT_LAYER_RESHAPE, "Reshape", kOutOfPlace, QvrtReshapeLayer{}, qvReshapeForward},
    {QVRT_LAYER_PRIORBOX, "PriorBox", kOutOfPlace, QvrtPriorBoxLayer{}, qvPriorBoxForward_neon},
    {QVRT_LAYER_SHUFFLE_CHANNEL, "ShuffleChannel", kOutOfPlace, QvrtShuffleChannelLayer{},
     qvShuffleChannelForward_neon},
    {QVRT_LAYER_UNPOOLING, "Unpooling", kOutOfPlace, QvrtUnpoolingLayer{}, qvUnpoolingForward_neon},
    {QVRT_LAYER_PERMUTE, "Permute", kOutOfPlace, QvrtPermuteLayer{}, qvPermuteForward_neon},
    {QVRT_LAYER_RESIZE_BILINEAR, "ResizeBilinear", kOutOfPlace, QvrtResizeBilinearLayer{},
     qvResizeBilinearForward_neon},
    {QVRT_LAYER_PROPOSAL, "Proposal", kOutOfPlace, QvrtProposalLayer{}, qvProposalForward_neon},
};

}  // namespace

// Searches the rows from the top and returns the first match. The argument is a plain integer, so
// a code that matches no enumerator can be looked up too and gives null. The result points into
// the static table: it stays valid for the whole run, and the caller must not free it.
const QvrtLayerKind* qvFindLayerKind(int32_t type) {
  for (const QvrtLayerKind& kind : kLayerKinds) {
    if (kind.type == type) return &kind;
  }
  return nullptr;
}

}  // namespace zeph
