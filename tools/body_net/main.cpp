// Builds the body net of BODY_NET_SIDE pixels: the portrait net's encoder under the head that train.py trains.
#include <cmath>

#include "data/body/models.h"
#include "model/embed.h"
#include "tflite/import.h"

namespace zeph::model {
namespace {

constexpr int kEncoderEnd = 157, kEncoderContext = 167;  // the source's tensors, both at stride 16
constexpr int kHeadWidth = 48;                           // channels
constexpr int kPredictedValues = kBodyObjectness + 1;
constexpr float kUnitSize = 100;  // pixels: the size that a predicted 0 stands for
constexpr float kNeverLogit = -20;

/// Appends the head's layers, which take their weights from the file in order.
class HeadBuilder {
 public:
  HeadBuilder(Graph& graph, std::span<const uint8_t> weights) : graph_(graph), weights_(weights, "head") {}

  void requireAllWeightsUsed() const { weights_.requireAllTaken(); }

  TensorId pointwise(TensorId in) {
    return graph_.add(Relu{}, graph_.add(filled({.outChannels = kHeadWidth}, in), in));
  }

  TensorId block(TensorId in, int stride = 1) {
    const Conv depthwise{
        .outChannels = kHeadWidth, .kernel = 3, .stride = stride, .groups = kHeadWidth, .pad = Padding::All(1)};
    return pointwise(graph_.add(filled(depthwise, in), in));
  }

  /// The head predicts one box for each cell. It goes into the first slot, rescaled to that slot's anchor.
  void output(const BodyHeadInterface& head, TensorId in) {
    Conv conv = filled({.outChannels = kPredictedValues}, in);
    conv.bias[kBodyWidth] += std::log(kUnitSize / static_cast<float>(head.anchors[0].width));
    conv.bias[kBodyHeight] += std::log(kUnitSize / static_cast<float>(head.anchors[0].height));
    if (!BODY_NET_TRAINED) conv.weights = conv.bias = {};  // every slot stays silent
    conv.outChannels = kBodyHeadChannels;
    conv.weights.resize(kBodyHeadChannels * kHeadWidth);
    conv.bias.resize(kBodyHeadChannels, kNeverLogit);
    graph_.output(head.name, graph_.add(std::move(conv), in));
  }

 private:
  Conv filled(Conv conv, TensorId in) {
    conv.weights =
        weights_.take(conv.outChannels * graph_.shape(in).channels / conv.groups * conv.kernel.y * conv.kernel.x);
    conv.bias = weights_.take(conv.outChannels);
    return conv;
  }

  Graph& graph_;
  WeightReader weights_;
};

Graph BuildBodyNet(const BodyNetInterface& net, const tflite::Net& source, std::span<const uint8_t> weights) {
  Graph graph;
  const TensorId image = graph.input(kBodyInputName, {3, net.side, net.side});
  const auto encoder = tflite::ImportNet(source, kEncoderContext, graph, image);
  const TensorId features = graph.add(Concat{}, {encoder.at(kEncoderEnd), encoder.at(kEncoderContext)});

  HeadBuilder head(graph, weights);
  const TensorId fine = head.block(head.block(head.pointwise(features)));
  const TensorId coarse = head.block(head.block(head.block(head.block(fine, 2))));
  head.output(net.heads[0], coarse);
  head.output(net.heads[1], head.block(graph.add(Sum{}, {fine, graph.add(UpSample{}, coarse)})));
  head.requireAllWeightsUsed();
  return graph;
}

}  // namespace
}  // namespace zeph::model

int main(int argc, char** argv) {
  using namespace zeph::model;
  return RunTool(argc, argv, {"SOURCE.tflite", "HEAD.bin", "OUTPUT.cpp"}, [](const std::vector<std::string>& paths) {
    const auto& net = BODY_NET_SIDE == 256 ? zeph::kBodyNet256Interface : zeph::kBodyNet192Interface;
    const Graph graph = BuildBodyNet(net, zeph::tflite::ReadNet(ReadFile(paths[0])), ReadFile(paths[1]));
    WriteModelSource(WriteCpuModel(graph), "kBodyNet" + std::to_string(net.side), "data/body/models.h", paths[2]);
  });
}
