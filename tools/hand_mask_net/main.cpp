// Writes the hand segmentation net from the weights that train.py wrote (little-endian floats, in the order of the
// layers below). Untrained, it scores every pixel alike, so that its masks are empty.

#include "data/segment/models.h"
#include "model/embed.h"

namespace zeph::model {
namespace {

struct Layer {
  int outChannels;
  int kernel;
  int stride;
};

// As train.py builds it; each convolution is followed by a ReLU.
constexpr Layer kEncoder[] = {{16, 3, 2}, {32, 3, 2}, {64, 3, 2}, {64, 3, 2}, {64, 3, 1}};
constexpr Layer kDecoder[] = {{32, 3, 1}, {24, 3, 1}, {16, 1, 1}};  // each on the doubled input beside an encoder's
constexpr int kSkips[] = {2, 1, 0};                                 // output of the same size

TensorId Convolve(Graph& graph, WeightReader& weights, const Layer& layer, TensorId in) {
  const int inChannels = graph.shape(in).channels;
  Conv conv{.outChannels = layer.outChannels,
            .kernel = layer.kernel,
            .stride = layer.stride,
            .pad = Padding::All(layer.kernel / 2)};
  conv.weights = weights.take(size_t{1} * layer.outChannels * inChannels * layer.kernel * layer.kernel);
  conv.bias = weights.take(layer.outChannels);
  return graph.add(Relu{}, graph.add(std::move(conv), in));
}

Graph BuildHandMaskNet(std::span<const uint8_t> bytes, bool trained) {
  const auto [side, inputName, outputName] = kHandMaskNetInterface;
  Graph graph;
  const TensorId image = graph.input(inputName, {3, side, side});
  if (!trained) {
    graph.output(outputName, graph.add(Conv{.outChannels = 2, .weights = Floats(2 * 3), .bias = {1, 0}}, image));
    return graph;
  }
  WeightReader weights(bytes, "hand mask net");
  std::vector<TensorId> features;
  TensorId x = image;
  for (const Layer& layer : kEncoder) features.push_back(x = Convolve(graph, weights, layer, x));
  for (size_t index = 0; index < std::size(kDecoder); ++index) {
    const TensorId joined = graph.add(Concat{}, {graph.add(UpSample{}, x), features[kSkips[index]]});
    x = Convolve(graph, weights, kDecoder[index], joined);
  }
  Deconv scores{.outChannels = 2, .kernel = 2, .stride = 2};
  scores.weights = weights.take(size_t{2} * graph.shape(x).channels * 2 * 2);
  scores.bias = weights.take(2);
  graph.output(outputName, graph.add(std::move(scores), x));
  weights.requireAllTaken();
  return graph;
}

}  // namespace
}  // namespace zeph::model

int main(int argc, char** argv) {
  using namespace zeph::model;
  return RunTool(argc, argv, {"WEIGHTS.bin", "OUTPUT.cpp"}, [](const std::vector<std::string>& paths) {
    const Graph graph = BuildHandMaskNet(ReadFile(paths[0]), HAND_MASK_TRAINED);
    WriteModelSource(WriteOpenClModel(graph), "kHandMaskNet", "data/segment/models.h", paths[1]);
  });
}
