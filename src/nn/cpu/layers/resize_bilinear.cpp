/*
 * Resamples each plane of a feature map to another size by blending the four nearest input values.
 * For every output row the two source rows and their weight are worked out once, and the row blend
 * then does the same for each column. Both directions share one mapping from output to input
 * positions, and a template parameter picks the blending formula at compile time.
 */
#include "nn/cpu/layers/resize_bilinear.h"

#include <algorithm>

#include "base/numeric.h"
#include "base/vectorised.h"
#include "nn/cpu/layers/kernel_support.h"

namespace zeph {
namespace {

struct Sample {
  int before;
  int after;
  float weight;  ///< of `after`
};

// Going from 4 to 8 cells at ratio 0.5, position 3 maps to 1.5: cells 1 and 2, weight 0.5.
// Position 7 maps to 3.5, where both cells are 3, so the weight has no effect at the far edge.
Sample SampleAt(int position, float ratio, int length) {
  const float source = ratio * static_cast<float>(position);
  const int before = Clamp(static_cast<int>(source), 0, length - 1);
  return {before, std::min(before + 1, length - 1), source - static_cast<float>(before)};
}

template <QvrtForm kForm>
ZEPH_VECTORISED void BlendRow(const float* upper, const float* lower, float wy, float ratio, int srcWidth,
                              float* __restrict dst, int dstWidth) {
  for (int x = 0; x < dstWidth; ++x) {
    const auto [x0, x1, wx] = SampleAt(x, ratio, srcWidth);
    if constexpr (kForm == QvrtForm::kPlain) {
      dst[x] =
          (1 - wy) * (1 - wx) * upper[x0] + (1 - wy) * wx * upper[x1] + wy * (1 - wx) * lower[x0] + wy * wx * lower[x1];
    } else {
      const float top = upper[x0] + wx * (upper[x1] - upper[x0]);
      const float bottom = lower[x0] + wx * (lower[x1] - lower[x0]);
      dst[x] = top + wy * (bottom - top);
    }
  }
}

template <QvrtForm kForm>
QvrtStatus Resize(const QvrtImg& input, uint32_t alignCorners, const QvrtImg& output) {
  // An output side of 1 would make the divisor below zero when corners are aligned, and an empty
  // input would leave no cell to clamp to.
  if (output.iImgWth < 2 || output.iImgHgt < 2 || input.iImgChnl != output.iImgChnl || input.area() < 1) {
    return QVRT_REFUSE(QVRT_ERR_RESIZE_BILINEAR, "Output Image Size Err: %d %d \n", output.iImgHgt, output.iImgWth);
  }
  // Aligned corners count the steps between cells instead of the cells: from 4 to 8 the ratio is
  // 3/7 rather than 4/8, so output 7 lands on input 3.
  const int inset = alignCorners == 1 ? 1 : 0;
  const float ratioX = static_cast<float>(input.iImgWth - inset) / static_cast<float>(output.iImgWth - inset);
  const float ratioY = static_cast<float>(input.iImgHgt - inset) / static_cast<float>(output.iImgHgt - inset);
  for (int c = 0; c < output.iImgChnl; ++c) {
    for (int y = 0; y < output.iImgHgt; ++y) {
      const Sample rows = SampleAt(y, ratioY, input.iImgHgt);
      BlendRow<kForm>(input.row(c, rows.before), input.row(c, rows.after), rows.weight, ratioX, input.iImgWth,
                      output.row(c, y), output.iImgWth);
    }
  }
  return 0;
}

}  // namespace

QvrtStatus qvResizeBilinear_neon(const QvrtImg& input, uint32_t alignCorners, const QvrtImg& output) {
  return Resize<QvrtForm::kVector>(input, alignCorners, output);
}

QvrtStatus qvResizeBilinear_c(const QvrtImg& input, uint32_t alignCorners, const QvrtImg& output) {
  return Resize<QvrtForm::kPlain>(input, alignCorners, output);
}

}  // namespace zeph
