// Writes the hand segmentation net. It scores every pixel alike, so its masks are empty.
#include "data/segment/models.h"
#include "model/embed.h"

int main(int argc, char** argv) {
  using namespace zeph::model;
  return RunTool(argc, argv, {"OUTPUT.cpp"}, [](const std::vector<std::string>& paths) {
    const auto [side, inputName, outputName] = zeph::kHandMaskNetInterface;
    Graph graph;
    const TensorId image = graph.input(inputName, {3, side, side});
    graph.output(outputName, graph.add(Conv{.outChannels = 2, .weights = Floats(2 * 3), .bias = {1, 0}}, image));
    WriteModelSource(WriteOpenClModel(graph), "kHandMaskNet", "data/segment/models.h", paths[0]);
  });
}
