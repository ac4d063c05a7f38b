// A graph built and run on the CPU back end, through its entry points.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>

#include "model/writer.h"
#include "nn/cpu/super_net.h"
#include "nn/pixel_input.h"
#include "support/net_reference.h"
#include "support/platform_hooks.h"

namespace zeph::test {

/// The records describe planar float inputs and dense outputs. A test may change them, and the model, before use.
struct TestNet {
  explicit TestNet(const model::Graph& source)
      : graph(source), model(WriteCpuModel(graph)), inputs(RandomInputs(graph)) {
    for (const model::NamedTensor& input : graph.inputs()) {
      InpImgMeanNormInf& meanNorm = creation.astMeanNorm[creation.iInpImgNum++];
      input.name.copy(meanNorm.szName, sizeof meanNorm.szName);
      meanNorm.uiPixelFmt = QVRT_PIXEL_R_G_B;
      pass.astInpImg[pass.iInpImgNum] = describe(input, inputs[pass.iInpImgNum]);
      ++pass.iInpImgNum;
    }
    for (const model::NamedTensor& output : graph.outputs()) {
      pass.astOutImg[pass.iOutImgNum++] = describe(output, outputs.emplace_back(graph.shape(output.tensor).count()));
    }
  }
  TestNet(const TestNet&) = delete;
  ~TestNet() { qvReleaseNet(net); }

  QvrtStatus build() {
    qvReleaseNet(net);
    creation.proto = model.proto;
    creation.param = model.param;
    return qvCreateNet_array(creation, net);
  }

  QvrtStatus run() { return qvSuperNetForward(&net, 1, &pass); }

  QvrtStatus buildAndRun() {
    const QvrtStatus status = build();
    return status != 0 ? status : run();
  }

  void expectReferenceOutputs() const {
    const std::vector<NetTensor> expected = EvaluateGraph(graph, inputs);
    for (size_t i = 0; i < outputs.size(); ++i) {
      EXPECT_TRUE(MatchesReference(outputs[i], expected[i], 1e-4)) << graph.outputs()[i].name;
    }
  }

  /// The values after the type code of the first record of that type.
  float* record(QvrtLayerType type) {
    return &*std::find(model.proto.begin(), model.proto.end(), static_cast<float>(type)) + 1;
  }

  NetImgInf describe(const model::NamedTensor& tensor, model::Floats& values) const {
    const model::Shape shape = graph.shape(tensor.tensor);
    NetImgInf image = {QVRT_NET_DATA_FLOAT,        {},           shape.channels, shape.height, shape.width, shape.width,
                       shape.height * shape.width, values.data()};
    tensor.name.copy(image.szName, sizeof image.szName);
    return image;
  }

  model::Graph graph;
  model::Model model;
  std::vector<model::Floats> inputs;
  std::vector<model::Floats> outputs;
  SuperNetInf creation;
  NetInferInf pass;
  PST_QVRTNET net = nullptr;
};

/// Builds the graph and runs it twice, on different inputs.
inline void ExpectNetMatchesReference(const model::Graph& graph) {
  const LogCapture quiet;
  const DirtyMemory notANumber(0xFF);
  TestNet net(graph);
  ASSERT_EQ(net.build(), 0) << quiet.lines().front().text;
  for (int pass = 0; pass < 2; ++pass) {
    ASSERT_EQ(net.run(), 0);
    net.expectReferenceOutputs();
    for (model::Floats& input : net.inputs) std::reverse(input.begin(), input.end());
  }
}

}  // namespace zeph::test
