/*
 * Writes default boxes for the cells of a feature map, followed by a row of variances. The lists
 * and the output size are checked first, because the boxes then go out through one running pointer
 * that has no bounds test of its own. For each cell the centre is worked out and ForEachBoxSize
 * supplies the sizes in output order.
 */
#include "nn/cpu/layers/prior_box.h"

#include <algorithm>
#include <cmath>

#include "nn/cpu/layers/kernel_support.h"

namespace zeph {
namespace {

constexpr int kBoxFloats = 4;

/// The cells along one axis, in pixels.
struct GridAxis {
  float imageLength;
  float step;
};

// Image length and step are derived independently. A derived length of 300 over 10 cells gives a
// step of 30.
GridAxis MakeAxis(int32_t declaredLength, int imageLength, float declaredStep, int cells) {
  const auto length = static_cast<float>(declaredLength == QvrtPriorBoxParam::kDerived ? imageLength : declaredLength);
  return {length, declaredStep == QvrtPriorBoxParam::kDerived ? length / static_cast<float>(cells) : declaredStep};
}

// An empty list may have a null pointer, since its values are not read.
bool IsUsable(const QvrtVect& list) { return list.iVectLenth == 0 || (list.iVectLenth > 0 && list.pfVectData); }

bool FillsOutput(const QvrtImg& featureMap, const QvrtPriorBoxLayer& layer, const QvrtImg& output) {
  const int minCount = layer.stMinSizesVec.iVectLenth, maxCount = layer.stMaxSizesVec.iVectLenth;
  // Counted in double so that large products cannot overflow an int. One minimum, one maximum and
  // two flipped ratios make 1 * (1 + 4) + 1 = 6 boxes per cell, or 24 floats.
  const double ratioBoxes = layer.stAspectRatiosVec.iVectLenth * (layer.stParam.iFlip ? 2.0 : 1.0);
  const double boxesPerCell = minCount * (1 + ratioBoxes) + maxCount;
  return (maxCount == 0 || maxCount == minCount) && boxesPerCell * featureMap.area() * kBoxFloats == output.iImgWth &&
         std::ssize(qvDenseValues(output)) >= 2 * output.iImgWth;
}

/// Calls emit(width, height) for every box of a cell, in output order.
template <typename Emit>
void ForEachBoxSize(const QvrtPriorBoxLayer& layer, Emit emit) {
  for (int k = 0; k < layer.stMinSizesVec.iVectLenth; ++k) {
    const float side = layer.stMinSizesVec.pfVectData[k];
    emit(side, side);
    if (layer.stMaxSizesVec.iVectLenth > 0) {
      // The geometric mean of the paired sizes, which is why the two lists must be equally long.
      const float largerSide = std::sqrt(side * layer.stMaxSizesVec.pfVectData[k]);
      emit(largerSide, largerSide);
    }
    for (int i = 0; i < layer.stAspectRatiosVec.iVectLenth; ++i) {
      // Stretching by the root keeps the area: side 10 with ratio 4 gives 20 by 5, and flipped 5
      // by 20.
      const double stretch = std::sqrt(double{layer.stAspectRatiosVec.pfVectData[i]});
      const auto width = static_cast<float>(side * stretch), height = static_cast<float>(side / stretch);
      emit(width, height);
      if (layer.stParam.iFlip) emit(height, width);
    }
  }
}

}  // namespace

QvrtStatus qvPriorBox(const QvrtImg& featureMap, const QvrtImg& image, const QvrtPriorBoxLayer& layer,
                      const QvrtImg& output) {
  if (!IsUsable(layer.stMinSizesVec) || !IsUsable(layer.stMaxSizesVec) || !IsUsable(layer.stAspectRatiosVec) ||
      !output.pfImgData || !FillsOutput(featureMap, layer, output)) {
    return QVRT_ERR_PRIOR_BOX;
  }
  const QvrtPriorBoxParam& param = layer.stParam;
  const GridAxis across = MakeAxis(param.iImgWth, image.iImgWth, param.fStepWth, featureMap.iImgWth);
  const GridAxis down = MakeAxis(param.iImgHgt, image.iImgHgt, param.fStepHgt, featureMap.iImgHgt);

  float* next = output.pfImgData;
  for (int y = 0; y < featureMap.iImgHgt; ++y) {
    // Rows are placed by multiplication but columns by repeated addition, which round differently;
    // changing either may alter the last bits.
    const float centreY = down.step * param.fOffset + down.step * static_cast<float>(y);
    float centreX = across.step * param.fOffset;
    for (int x = 0; x < featureMap.iImgWth; ++x, centreX += across.step) {
      ForEachBoxSize(layer, [&](float width, float height) {
        for (const float half : {-0.5f, 0.5f}) {
          *next++ = (centreX + half * width) / across.imageLength;
          *next++ = (centreY + half * height) / down.imageLength;
        }
      });
    }
  }
  if (param.iClip) {
    qvMapValues(output.pfImgData, output.pfImgData, output.iImgWth,
                [](float v) { return v > 0 ? std::min(v, 1.f) : 0; });
  }
  // After the loops the pointer stands at the start of the second row, because FillsOutput
  // demanded an exact fit. Clipping has touched the first row only.
  for (int i = 0; i < output.iImgWth; ++i) next[i] = param.afVariance[i % kBoxFloats];
  return 0;
}

}  // namespace zeph
