// A net of the OpenCL back end: its layers, the steps in which they run, and its names.
#pragma once

#include <optional>
#include <variant>

#include "nn/model_reader.h"
#include "nn/opencl/context.h"
#include "nn/opencl/layer_records.h"
#include "nn/opencl/super_net.h"

namespace zeph {

using QvrtClLayer =
    std::variant<QvrtClInpImgLayer, QvrtClBNLayer, QvrtClConvLayer, QvrtClDropOutLayer, QvrtClEltwiseLayer,
                 QvrtClFCLayer, QvrtClLrnLayer, QvrtClPoolingLayer, QvrtClReluLayer, QvrtClSoftmaxLayer,
                 QvrtClDeconvLayer, QvrtClConcatLayer, QvrtClScaleLayer, QvrtClSigmoidLayer, QvrtClUpSampleLayer,
                 QvrtClSliceLayer, QvrtClFlattenLayer, QvrtClDetectionOutputLayer, QvrtClReshapeLayer,
                 QvrtClRepackLayer, QvrtClPriorBoxLayer, QvrtClShuffleChannelLayer, QvrtClUnpoolingLayer,
                 QvrtClPermuteLayer, QvrtClResizeBilinearLayer, QvrtClChannelConcatLayer, QvrtClChannelTransposeLayer,
                 QvrtClInstanceNormLayer, QvrtClSpaceDepthLayer, QvrtClChannelOpLayer, QvrtClTransposeHWLayer,
                 QvrtClResizeAlignLayer, QvrtClGroupNormLayer, QvrtClTransposeLayer, QvrtClTranspose4Layer>;

/// One layer. It has at least one output and, unless it is an input layer, at least one input.
struct QvrtClLayerUnit {
  QvrtClLayer layer;
  Vector<QvrtClTensor> inputs;
  Vector<QvrtClTensor> outputs;

  /// The record, or null if the layer is of another type.
  template <typename Layer>
  const Layer* as() const {
    return std::get_if<Layer>(&layer);
  }
};

/// Neighbouring layers that run as one: a single layer, a layer with its Relu, or the three of a channel shuffle.
struct QvrtClStep {
  std::span<QvrtClLayerUnit> units;
  Vector<const QvrtClTensor*> lastReads;  ///< what no later step needs

  Vector<QvrtClTensor>& inputs() const { return units.front().inputs; }
  Vector<QvrtClTensor>& outputs() const { return units.back().outputs; }
};

struct QvrtClNameEntry {
  uint32_t id = 0;  ///< a tag
  char name[kQvrtClNameLength] = {};
};

struct QvrtClNet {
  QvrtClNetCtx stCtx;  ///< first, so that the environment outlives the layers
  QvrtModelHeader stHeader;
  Vector<QvrtClLayerUnit> units;
  Vector<QvrtClStep> steps;
  Vector<QvrtClNameEntry> pstInpNameTab;
  Vector<QvrtClNameEntry> pstOutNameTab;
  Vector<const QvrtClTensor*> pstOutTens;  ///< the named outputs that no layer reads
};

/// The image id of the first entry with this name, of which at most kQvrtClNameLength characters count.
inline std::optional<uint32_t> qvGetImgIDByNameCL(const char* name, std::span<const QvrtClNameEntry> table) {
  for (const QvrtClNameEntry& entry : table) {
    if (std::strncmp(name, entry.name, kQvrtClNameLength) == 0) return qvTagImageId(entry.id);
  }
  return std::nullopt;
}

/// The first of the caller's records that names the net input `tensor`, or null.
template <typename Record>
const Record* qvFindInputRecordCL(const QvrtClNet& net, std::span<const Record> records, const QvrtClTensor& tensor) {
  for (const Record& record : records) {
    if (qvGetImgIDByNameCL(record.szName, net.pstInpNameTab) == qvTagImageId(tensor.tag)) return &record;
  }
  return nullptr;
}

}  // namespace zeph
