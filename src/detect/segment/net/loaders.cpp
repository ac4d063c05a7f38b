// Binds contexts to the compiled-in models.
#include <string_view>

#include "data/segment/models.h"
#include "detect/segment/seg_net.h"
#include "nn/pixel_input.h"

namespace zeph {
namespace {

constexpr float kHandMean[] = {128, 128, 128};
constexpr float kHandNorm[] = {1, 1, 1};

// The size check comes first, so a context prepared for another geometry is refused before its
// names or handle change. The names stay in the context because each later pass labels its images
// with them.
Result CreateNetWithOneInput(SegNetCtx& net, Size inputSize, const QvrtEmbeddedModel& model, const char* inputName,
                             const char* outputName, const InpImgMeanNormInfCL& input) {
  if (net.geometry.size != inputSize) return PERR_INVALID_ARG;
  net.inputNames[0] = SegNet_Name(inputName);
  net.outputNames[0] = SegNet_Name(outputName);
  SuperNetInfCL info{1, model.proto, model.param, {input}};
  std::ranges::copy(net.inputNames[0], info.astMeanNorm[0].szName);
  net.net = SegNet_CreateHandle(info);
  return POK;
}

// Mean 0 and norm 255 make the float steps turn a byte 0 into 0 and 255 into 1.
Result SegNet_LoadModel12(SegNetCtx& net) {
  const auto [side, input, output] = kPortraitNetInterface;
  return SegNet_CreateCLNet(net, {side, side}, kPortraitNet, input, output, 0, 255);
}

// Here the mean and norm go into the net's creation record, and the context's own `mean` and
// `norm` are not set. The id is stored only once the net is bound.
Result SegNet_LoadModel958(SegNetCtx& net) {
  const auto [side, input, output] = kHandMaskNetInterface;
  const InpImgMeanNormInfCL centred{.iHasMean = 1, .uiPixelFmt = QVRT_PIXEL_BGR, .mean = kHandMean, .norm = kHandNorm};
  RETURN_IF_FAILED(CreateNetWithOneInput(net, {side, side}, kHandMaskNet, input, output, centred));
  net.modelId = kHandSegModelId;
  return POK;
}

}  // namespace

// A longer text is cut at the array's size, and a shorter one is followed by zeros from the
// initialisation.
SegNetName SegNet_Name(const char* text) {
  SegNetName name{};
  std::string_view(text).copy(name.data(), name.size());
  return name;
}

// The deleter travels with the handle and releases the same count of one net that was created.
SegNetHandle SegNet_CreateHandle(const SuperNetInfCL& info) {
  return SegNetHandle(qvSuperNetCLCreate(1, &info), {[](QvrtClNet** nets) { qvSuperNetCLRelease(1, nets); }});
}

Result SegNet_CreateCLNet(SegNetCtx& net, Size inputSize, const QvrtEmbeddedModel& model, const char* inputName,
                          const char* outputName, float mean, float norm) {
  RETURN_IF_FAILED(
      CreateNetWithOneInput(net, inputSize, model, inputName, outputName, {.uiPixelFmt = QVRT_PIXEL_R_G_B}));
  net.mean = mean;
  net.norm = norm;
  return POK;
}

// The loader is static, so the pointer stays valid and the caller must not free it.
const SegModelLoader* SegNet_GetModel12Loader() {
  static constexpr SegModelLoader kLoader{SegNet_LoadModel12};
  return &kLoader;
}

const SegModelLoader* SegNet_GetModel958Loader() {
  static constexpr SegModelLoader kLoader{SegNet_LoadModel958};
  return &kLoader;
}

}  // namespace zeph
