// The network engine's model reader: a description and a weight array as the input, built by either back end's
// parser. The CPU back end also runs a net that it accepts, once, on inputs of the shapes it declares or near them.
#include <cstring>
#include <vector>

#include "harness.h"
#include "nn/cpu/net.h"
#include "nn/cpu/super_net.h"
#include "nn/model_reader.h"
#include "nn/opencl/net.h"
#include "nn/opencl/net_build.h"
#include "nn/pixel_input.h"

namespace zeph::fuzz {
namespace {

// Enough for the nets worth running; more would only make runs slow.
constexpr int32_t kMaxDescriptionValues = 4096;
constexpr int64_t kMaxRunElements = int64_t{1} << 20;

struct Choices {
  bool openCl;
  int32_t pixelFormat;
  int32_t shapeChange;  ///< added to the height of every input
  bool withMeanNorm;
};

std::vector<float> Description(FuzzInput& input) {
  std::vector<float> values(input.number(0, kMaxDescriptionValues));
  const std::span<const uint8_t> bytes = input.bytes(values.size() * sizeof(float));
  values.resize(bytes.size() / sizeof(float));
  if (!values.empty()) std::memcpy(values.data(), bytes.data(), values.size() * sizeof(float));
  return values;
}

/// What a caller that has read the net's documentation would pass: one record for each input name.
SuperNetInf CreationRecord(QvrtModelProto proto, QvrtModelParam param, const Choices& choices,
                           std::span<const float> meanNorm) {
  SuperNetInf info{.proto = proto, .param = param};
  const std::optional<QvrtModelSections> sections = qvFindModelSections(proto);
  if (!sections) return info;
  QvrtProtoReader names(sections->nameTables);
  const int32_t count = std::min(names.integer(), kQvrtMaxNetImages);
  for (int i = 0; i < count && !names.overrun(); ++i) {
    InpImgMeanNormInf& record = info.astMeanNorm[info.iInpImgNum++];
    names.unsignedInteger();
    names.readName(record.szName);
    record.uiPixelFmt = static_cast<uint32_t>(choices.pixelFormat);
    record.iHasMean = record.iHasNorm = choices.withMeanNorm;
    record.mean = record.norm = meanNorm;
  }
  return info;
}

/// Runs the net once on zero inputs of the declared shapes, the height changed as chosen, into outputs of the
/// planned shapes.
void RunOnce(QvrtNet& net, const Choices& choices) {
  NetInferInf pass;
  std::vector<std::vector<float>> buffers;
  buffers.reserve(2 * kQvrtMaxNetImages);
  const auto describe = [&](NetImgInf& image, const char* name, const QvrtImg& shape, int32_t heightChange) {
    const int32_t height = std::max(1, shape.iImgHgt + heightChange);
    const int64_t elements = int64_t{shape.iImgChnl} * height * shape.iImgWth;
    if (shape.iImgChnl < 1 || shape.iImgWth < 1 || elements > kMaxRunElements) return false;
    std::vector<float>& values = buffers.emplace_back(elements);
    image = {QVRT_NET_DATA_FLOAT,    {},           shape.iImgChnl, height, shape.iImgWth, shape.iImgWth,
             height * shape.iImgWth, values.data()};
    std::strncpy(image.szName, name, sizeof image.szName);
    return true;
  };
  for (const QvrtLayerUnit& unit : net.layers()) {
    if (!std::holds_alternative<QvrtInpImgLayer>(unit.stLayerParam) || pass.iInpImgNum == kQvrtMaxNetImages) continue;
    const uint32_t id = qvImageId(unit.output());
    const char* name = "";
    for (const QvrtNameId& entry : net.pstInpNameTab) {
      if (qvTagImageId(entry.uiImgID) == id) name = entry.szName;
    }
    if (!describe(pass.astInpImg[pass.iInpImgNum++], name, unit.output(), choices.shapeChange)) return;
  }
  for (const QvrtNameId& entry : net.pstOutNameTab) {
    if (pass.iOutImgNum == kQvrtMaxNetImages) break;
    const QvrtImg* shape = nullptr;
    for (const QvrtImg& image : net.outputImages()) {
      if (qvImageId(image) == qvTagImageId(entry.uiImgID)) shape = &image;
    }
    if (!shape || !describe(pass.astOutImg[pass.iOutImgNum++], entry.szName, *shape, 0)) return;
  }
  PST_QVRTNET handle = &net;
  qvSuperNetForward(&handle, 1, &pass);
}

}  // namespace
}  // namespace zeph::fuzz

using namespace zeph;
using namespace zeph::fuzz;

void fuzz::FuzzOne(FuzzInput& input) {
  const Choices choices{input.flag(),
                        input.pick<int32_t>({QVRT_PIXEL_R_G_B, QVRT_PIXEL_RGB, QVRT_PIXEL_BGR, QVRT_PIXEL_GRAY,
                                             QVRT_PIXEL_RGBA, QVRT_PIXEL_RGB | QVRT_PIXEL_TO_GRAY}),
                        input.number(-1, 1), input.flag()};
  const std::vector<float> proto = Description(input);
  const QvrtModelParam param = input.rest();

  if (choices.openCl) {
    // Reading the description needs no device; building the layers does.
    QvrtClNet net;
    CatchAsResult([&] { return Result{qvSetupLayersCL(proto, net)}; });
    return;
  }
  const std::vector<float> meanNorm(4, 0.5f);
  PST_QVRTNET net = nullptr;
  if (qvCreateNet_array(CreationRecord(proto, param, choices, meanNorm), net) == 0 && net) RunOnce(*net, choices);
  qvReleaseNet(net);
}
