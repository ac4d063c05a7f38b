#include "nn/opencl/layers/codes.h"
#include "nn/opencl/layers/executors.h"
#include "nn/opencl/layers/tiles.h"

namespace zeph {
namespace {

constexpr QvrtClLauncher kPriorBox = {"qvPriorBoxKernel", kQvrtClAnyLocalSize};
constexpr int32_t kDerived = QvrtClPriorBoxLayer::kDerived;

float ImageSide(int32_t declared, int32_t actual) {
  return static_cast<float>(declared == kDerived ? actual : declared);
}

float Step(float declared, float imageSide, int32_t cells) {
  return declared == kDerived ? imageSide / static_cast<float>(cells) : declared;
}

}  // namespace

QvrtStatus qvPriorBoxLayer_cl(QvrtClNetCtx& ctx, const QvrtClPriorBoxLayer& layer, QvrtClTensorList inputs,
                              const QvrtClTensor& out) {
  const QvrtClTensor cells = {.channels = 1, .height = inputs[0].height, .width = inputs[0].width};
  const double ratioBoxes = layer.stAspectRatios.count * (layer.iFlip ? 2.0 : 1.0);
  const double boxesPerCell = layer.stMinSizes.count * ((layer.stMaxSizes.buffer ? 2 : 1) + ratioBoxes);
  if (4 * boxesPerCell * static_cast<double>(cells.count()) != out.width) return QVRT_CL_ERR_GEOMETRY;

  const float width = ImageSide(layer.iImageWth, inputs[1].width),
              height = ImageSide(layer.iImageHgt, inputs[1].height);
  const std::array layout = {width, height, Step(layer.fStepW, width, cells.width),
                             Step(layer.fStepH, height, cells.height)};
  return qvLaunchTilesCL(ctx, kPriorBox, cells, out, layer.stMinSizes, layer.stMinSizes.count, layer.stMaxSizes,
                         layer.stAspectRatios, layer.stAspectRatios.count, layer.iFlip, layer.iClip,
                         static_cast<int32_t>(boxesPerCell), layout, layer.fOffset, layer.variances);
}

}  // namespace zeph
