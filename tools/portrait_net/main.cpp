// Converts the portrait net from its .tflite source.
#include "data/segment/models.h"
#include "model/embed.h"
#include "tflite/import.h"

namespace zeph::model {
namespace {

/// The source ends in the sigmoid of one logit, which is the softmax of the scores (0, logit). Puts a channel of zeros
/// before the logit, and gives the tensor that holds both.
int ScoreBackgroundAsZero(tflite::Net& net) {
  const tflite::Operator& head = net.operators.at(net.operators.size() - 2);
  Require(head.code == tflite::OpCode::kTransposedConv && net.operators.back().code == tflite::OpCode::kLogistic,
          "the source has another head than expected");
  for (int operand : {1, 2}) {
    tflite::Tensor& constant = net.tensors.at(head.inputs.at(operand));
    constant.values.insert(constant.values.begin(), constant.values.size(), 0);
    constant.shape.at(0) = 2;
  }
  return head.output;
}

Graph ConvertPortraitNet(tflite::Net source) {
  const auto [side, inputName, outputName] = kPortraitNetInterface;
  tflite::ReverseInputChannels(source);
  const int scores = ScoreBackgroundAsZero(source);

  Graph graph;
  const TensorId image = graph.input(inputName, {3, side, side});
  graph.output(outputName, tflite::ImportNet(source, scores, graph, image).at(scores));
  return graph;
}

}  // namespace
}  // namespace zeph::model

int main(int argc, char** argv) {
  using namespace zeph::model;
  return RunTool(argc, argv, {"SOURCE.tflite", "OUTPUT.cpp"}, [](const std::vector<std::string>& paths) {
    const Graph graph = ConvertPortraitNet(zeph::tflite::ReadNet(ReadFile(paths[0])));
    WriteModelSource(WriteOpenClModel(graph), "kPortraitNet", "data/segment/models.h", paths[1]);
  });
}
