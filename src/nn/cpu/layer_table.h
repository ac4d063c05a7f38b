// A layer of a built net, and the table of the layer types that the CPU back end has.
#pragma once

#include <variant>

#include "nn/cpu/conv/convolution.h"
#include "nn/cpu/layers/batch_norm.h"
#include "nn/cpu/layers/concat.h"
#include "nn/cpu/layers/deconvolution.h"
#include "nn/cpu/layers/detection_output.h"
#include "nn/cpu/layers/dropout.h"
#include "nn/cpu/layers/eltwise.h"
#include "nn/cpu/layers/flatten.h"
#include "nn/cpu/layers/fully_connected.h"
#include "nn/cpu/layers/input_image.h"
#include "nn/cpu/layers/lrn.h"
#include "nn/cpu/layers/normalize.h"
#include "nn/cpu/layers/permute.h"
#include "nn/cpu/layers/pooling.h"
#include "nn/cpu/layers/prior_box.h"
#include "nn/cpu/layers/proposal.h"
#include "nn/cpu/layers/relu.h"
#include "nn/cpu/layers/reshape.h"
#include "nn/cpu/layers/resize_bilinear.h"
#include "nn/cpu/layers/roi_pooling.h"
#include "nn/cpu/layers/scale.h"
#include "nn/cpu/layers/shuffle_channel.h"
#include "nn/cpu/layers/sigmoid.h"
#include "nn/cpu/layers/slice.h"
#include "nn/cpu/layers/softmax.h"
#include "nn/cpu/layers/unpooling.h"
#include "nn/cpu/layers/upsample.h"
#include "nn/model_format.h"

namespace zeph {

/// A layer's fixed values and its arrays, which lie in the net's parameter copy.
using QvrtLayerRecord =
    std::variant<QvrtBNParam, QvrtConvParam, QvrtDropOutLayer, QvrtEltwiseParam, QvrtFCLayer, QvrtLrnLayer,
                 QvrtPoolingLayer, QvrtReluLayer, QvrtSoftmaxLayer, QvrtDeconvLayer, QvrtInpImgLayer, QvrtConcatLayer,
                 QvrtScaleLayer, QvrtRoiPoolLayer, QvrtSigmoidLayer, QvrtUpSampleLayer, QvrtSliceLayer,
                 QvrtNormalizeLayer, QvrtFlattenLayer, QvrtDetectionOutputLayer, QvrtReshapeLayer, QvrtPriorBoxLayer,
                 QvrtShuffleChannelLayer, QvrtUnpoolingLayer, QvrtPermuteLayer, QvrtResizeBilinearLayer,
                 QvrtProposalLayer>;

struct QvrtLayerUnit;
using QvrtForwardFunction = QvrtStatus (*)(const QvrtLayerUnit& unit);

struct QvrtLayerUnit {
  int32_t iLayerIdx = 0;
  int32_t iLayerType = 0;
  int32_t iOutOfPlace = 0;  ///< 0: the output lives in the first input's buffer
  QvrtLayerRecord stLayerParam;
  QvrtTensVec stInputs;  ///< as many as the type needs, or more
  QvrtTensVec stOutputs;
  QvrtForwardFunction pfnForward = nullptr;

  QvrtImg& input(int index = 0) const { return stInputs.pstTensData[index]; }
  QvrtImg& output() const { return *stOutputs.pstTensData; }
};

enum class QvrtPlacement {
  kOutOfPlace,
  kInPlace,
  kByImageId,  ///< in place if the output has the input's image id
};

struct QvrtLayerKind {
  QvrtLayerType type;
  const char* name;  ///< as it appears in the log
  QvrtPlacement placement;
  QvrtLayerRecord blankRecord;
  QvrtForwardFunction forward;
};

/// Null for a code without a CPU layer.
const QvrtLayerKind* qvFindLayerKind(int32_t type);

}  // namespace zeph
