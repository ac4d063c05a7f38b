// What a test hands to either back end to build and run a graph.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <type_traits>
#include <utility>

#include "model/writer.h"
#include "nn/pixel_input.h"
#include "support/net_reference.h"

namespace zeph::test {

/// The records describe planar float inputs and dense outputs. A test may change them, and the model, before use.
template <class Creation, class Pass>
struct NetRecords {
  using Image = std::remove_extent_t<decltype(Pass::astInpImg)>;

  NetRecords(const model::Graph& source, model::Model written)
      : graph(source), model(std::move(written)), inputs(RandomInputs(graph)) {
    for (const model::NamedTensor& input : graph.inputs()) {
      auto& meanNorm = creation.astMeanNorm[creation.iInpImgNum++];
      input.name.copy(meanNorm.szName, sizeof meanNorm.szName);
      meanNorm.uiPixelFmt = QVRT_PIXEL_R_G_B;
      pass.astInpImg[pass.iInpImgNum] = describe(input, inputs[pass.iInpImgNum]);
      ++pass.iInpImgNum;
    }
    for (const model::NamedTensor& output : graph.outputs()) {
      pass.astOutImg[pass.iOutImgNum++] = describe(output, outputs.emplace_back(graph.shape(output.tensor).count()));
    }
  }
  NetRecords(const NetRecords&) = delete;

  void expectOutputsWithin(double tolerance) const {
    const std::vector<NetTensor> expected = EvaluateGraph(graph, inputs);
    for (size_t i = 0; i < outputs.size(); ++i) {
      EXPECT_TRUE(MatchesReference(outputs[i], expected[i], tolerance)) << graph.outputs()[i].name;
    }
  }

  /// The values after the type code of the first record of that type.
  float* record(QvrtLayerType type) {
    return &*std::find(model.proto.begin(), model.proto.end(), static_cast<float>(type)) + 1;
  }

  Image describe(const model::NamedTensor& tensor, model::Floats& values) const {
    const auto [channels, height, width, dims] = graph.shape(tensor.tensor);
    Image image = {QVRT_NET_DATA_FLOAT, {}, channels, height, width, width, height * width, values.data()};
    tensor.name.copy(image.szName, sizeof image.szName);
    return image;
  }

  model::Graph graph;
  model::Model model;
  std::vector<model::Floats> inputs;
  std::vector<model::Floats> outputs;
  Creation creation;
  Pass pass;
};

}  // namespace zeph::test
