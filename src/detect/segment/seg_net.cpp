#include "detect/segment/seg_net.h"

#include <algorithm>
#include <cmath>

#include "base/numeric.h"

namespace zeph {
namespace {

constexpr int32_t kLastModelId = 6000;
constexpr int kScorePlanes = 2;
constexpr SegModelGeometry kPortraitGeometry{{320, 320}, kScorePlanes};
constexpr SegModelGeometry kHandGeometry{{288, 288}, kScorePlanes};

Result SegNet_LoadModel12(SegNetCtx& net) {
  return net.geometry.size == kPortraitGeometry.size ? POK : PERR_INVALID_ARG;
}
Result SegNet_LoadModel958(SegNetCtx& net) { return net.geometry.size == kHandGeometry.size ? POK : PERR_INVALID_ARG; }

/// The probabilities take the place of the background's scores.
void ScoresToMask(std::span<float> background, const float* foreground, uint8_t* mask) {
  for (size_t i = 0; i < background.size(); ++i) background[i] = 1 / (1 + std::exp(background[i] - foreground[i]));
  const auto [least, greatest] = std::ranges::minmax(background);
  const float scale = greatest > least ? 255 / (greatest - least) : 0;
  for (size_t i = 0; i < background.size(); ++i) mask[i] = SaturateCast<uint8_t>((background[i] - least) * scale);
}

}  // namespace

const SegModelLoader* SegNet_GetModel12Loader() {
  static constexpr SegModelLoader kLoader{SegNet_LoadModel12};
  return &kLoader;
}

const SegModelLoader* SegNet_GetModel958Loader() {
  static constexpr SegModelLoader kLoader{SegNet_LoadModel958};
  return &kLoader;
}

Result SegNet_GetModelGeometry(int32_t modelId, SegModelGeometry& geometry) {
  if (modelId < 1 || modelId > kLastModelId) return PERR_INVALID_ARG;
  geometry = {};
  if (modelId == kPortraitSegModelId) geometry = kPortraitGeometry;
  if (modelId == kHandSegModelId) geometry = kHandGeometry;
  return POK;
}

Result SegNet_Create(MemMgr* memory, int32_t modelId, const SegModelLoader* loader, Owned<SegNetCtx>& net) {
  if (net || !loader) return PERR_INVALID_ARG;
  SegModelGeometry geometry;
  RETURN_IF_FAILED(SegNet_GetModelGeometry(modelId, geometry));
  return CatchAsResult([&]() -> Result {
    Owned<SegNetCtx> created(New<SegNetCtx>(SegNetCtx{memory, modelId, geometry}), {SegNet_Release});
    RETURN_IF_FAILED(loader->load(*created));
    net = std::move(created);
    return POK;
  });
}

void SegNet_Release(SegNetCtx* net) { Delete(net); }

Result SegNet_Process(SegNetCtx* net, const uint8_t* image, uint32_t imageBytes, uint8_t* mask, uint32_t maskBytes) {
  if (!net || !image || !mask) return PERR_INVALID_ARG;
  const size_t pixels = static_cast<size_t>(net->geometry.size.width) * net->geometry.size.height;
  if (pixels == 0 || imageBytes < 3 * pixels || maskBytes < pixels) return PERR_INVALID_ARG;
  if (!net->forward) return kSegNetUnavailable;
  Buffer<float> scores;
  RETURN_IF_FAILED(scores.allocate(kScorePlanes * pixels, net->memory));
  RETURN_IF_FAILED(net->forward(*net, image, scores.data()));
  ScoresToMask(scores.span().first(pixels), scores.data() + pixels, mask);
  return POK;
}

}  // namespace zeph
