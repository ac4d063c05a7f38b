// The forward entries: which kernel each form of a layer reaches, and what they log of its refusals.
#include "nn/cpu/layer_table.h"

#include "layers/test_map.h"
#include "support/platform_hooks.h"

namespace zeph::test {
namespace {

/// Runs the forward entry of `type` as a built net would, on one input and one output.
QvrtStatus Forward(QvrtLayerType type, const QvrtLayerRecord& record, QvrtImg input, QvrtImg output) {
  const QvrtLayerUnit unit{
      .iLayerType = type, .stLayerParam = record, .stInputs = {1, &input}, .stOutputs = {1, &output}};
  return qvFindLayerKind(type)->forward(unit);
}

QvrtImg WithoutData(QvrtImg map) {
  map.pfImgData = nullptr;
  return map;
}

TEST(LayerTable, EachFormReachesItsOwnKernelAndLogsAsItShould) {
  const TestMap image(2, 3, 3), vector(1, 1, 6, {}, 1);
  const QvrtDropOutLayer halve{0.5f};
  struct Case {
    QvrtLayerType type;
    QvrtLayerRecord record;
    const QvrtImg& input;
    QvrtStatus status;
    std::vector<std::string> lines;  ///< all that is logged, in order
  };
  const Case cases[] = {
      {QVRT_LAYER_DROPOUT, halve, image, 388, {}},
      {QVRT_LAYER_DROPOUT, halve, vector, 388, {"184 \n"}},
      {QVRT_LAYER_SIGMOID, QvrtSigmoidLayer{}, image, 51, {"pfInImgData: ", "33 \n"}},
      {QVRT_LAYER_SIGMOID, QvrtSigmoidLayer{}, vector, 51, {"pfInpVecData: ", "33 \n"}},
  };
  for (const Case& row : cases) {
    const LogCapture log;
    EXPECT_EQ(Forward(row.type, row.record, row.input, WithoutData(row.input)), row.status);
    const std::vector<LogLine> lines = log.lines();
    EXPECT_EQ(lines.size(), row.lines.size()) << std::hex << row.type << ", dims " << row.input.iImgDims;
    for (size_t i = 0; i < std::min(lines.size(), row.lines.size()); ++i) {
      EXPECT_EQ(lines[i].text.rfind(row.lines[i], 0), 0u) << lines[i].text;
      EXPECT_EQ(lines[i].tag, "QVRT:");
    }
  }
}

}  // namespace
}  // namespace zeph::test
