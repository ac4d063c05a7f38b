/*
 * Copies a feature map with its three axes reordered. The order code selects a row of the axis
 * table, which serves both to check the output's shape and to turn the input's strides into steps
 * along the output's axes.
 */
#include "nn/cpu/layers/permute.h"

#include "nn/cpu/layers/axis.h"
#include "nn/cpu/layers/kernel_support.h"

namespace zeph {
namespace {

/// For each order code, the input axes that become the output's C, H and W.
constexpr QvrtAxis kSourceAxes[][3] = {
    {QVRT_AXIS_C, QVRT_AXIS_H, QVRT_AXIS_W}, {QVRT_AXIS_C, QVRT_AXIS_W, QVRT_AXIS_H},
    {QVRT_AXIS_H, QVRT_AXIS_C, QVRT_AXIS_W}, {QVRT_AXIS_H, QVRT_AXIS_W, QVRT_AXIS_C},
    {QVRT_AXIS_W, QVRT_AXIS_C, QVRT_AXIS_H}, {QVRT_AXIS_W, QVRT_AXIS_H, QVRT_AXIS_C},
};

// Indexes the table unchecked, so the order must have passed the range test first.
QvrtExtent Reordered(const QvrtExtent& values, int32_t order) {
  const auto [c, h, w] = kSourceAxes[order];
  return {values[c], values[h], values[w]};
}

}  // namespace

QvrtStatus qvPermute(const QvrtImg& input, int32_t order, const QvrtImg& output) {
  if (!input.pfImgData || !output.pfImgData) {
    return QVRT_REFUSE(QVRT_ERR_PERMUTE_NULL, "pstInpImg->pfImgData: %p, pstOutImg->pfImgData: %p\n", input.pfImgData,
                       output.pfImgData);
  }
  if (order < 0 || order >= std::ssize(kSourceAxes)) {
    return QVRT_REFUSE(QVRT_ERR_PERMUTE_SHAPE, "premute op not supported \n");
  }
  if (Reordered(qvExtent(input, 3), order) != qvExtent(output, 3)) return QVRT_ERR_PERMUTE_SHAPE;

  // For order 3 (HWC) the steps are the input's width, 1 and its pitch: moving along an output row
  // walks through the input's channels.
  const auto [planeStep, rowStep, columnStep] = Reordered({input.iImgPitch, input.iImgWth, 1}, order);
  for (int c = 0; c < output.iImgChnl; ++c) {
    for (int y = 0; y < output.iImgHgt; ++y) {
      const float* src = input.pfImgData + c * planeStep + y * rowStep;
      float* dst = output.row(c, y);
      for (int x = 0; x < output.iImgWth; ++x) dst[x] = src[x * columnStep];
    }
  }
  return 0;
}

}  // namespace zeph
