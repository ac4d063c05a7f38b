/*
 * Multiplies each channel of a map, or each element of a vector, by its own factor and optionally
 * adds its own bias. One routine serves both exported twins: it checks shapes, factors and, if
 * used, the bias, then walks the factors and sends the values belonging to each one through a
 * shared run function. The form decides how product and bias are combined, and also affects some
 * of the checks and messages.
 */
#include "nn/cpu/layers/scale.h"

#include <cmath>

#include "base/result.h"
#include "base/vectorised.h"
#include "nn/cpu/layers/kernel_support.h"

namespace zeph {
namespace {

// `channel` picks the factor and the bias. For a vector it is the index of the element.
ZEPH_VECTORISED void ScaleRun(const float* src, float* dst, int count, const QvrtScaleLayer& layer, int channel,
                              QvrtForm form) {
  const float scale = layer.stScaleData.pfVectData[channel];
  if (layer.iBiasTerm != 1) return qvMapValues(src, dst, count, [=](float x) { return scale * x; });
  // The bias is fetched only after the test above, because its pointer and length are not checked
  // when the term is off.
  const float bias = layer.stBiasData.pfVectData[channel];
  if (form == QvrtForm::kPlain) return qvMapValues(src, dst, count, [=](float x) { return scale * x + bias; });
  qvMapValues(src, dst, count, [=](float x) { return std::fma(scale, x, bias); });
}

// The bias must have exactly as many values as there are factors in use, whereas the scale data
// may be longer. Length is tested before the pointer, so a missing bias of the wrong length is
// reported as a size error.
QvrtStatus CheckBias(const QvrtImg& input, const QvrtVect& bias, QvrtForm form) {
  const bool isVector = input.iImgDims == 1;
  if (bias.iVectLenth != (isVector ? input.iImgWth : input.iImgChnl)) {
    if (isVector && form == QvrtForm::kPlain) {
      return QVRT_REFUSE(QVRT_ERR_SCALE_SIZE, "pstInpImg->iImgWth: %d, pstBiasData->iVectLenth: %d\n", input.iImgWth,
                         bias.iVectLenth);
    }
    return QVRT_REFUSE(QVRT_ERR_SCALE_SIZE, "pstInpImg->iImgChnl: %d, pstBiasData->iVectLenth: %d\n", input.iImgChnl,
                       bias.iVectLenth);
  }
  return bias.pfVectData ? 0 : QVRT_REFUSE(QVRT_ERR_SCALE_NULL, "pstBiasData->pfVectData: %p\n", bias.pfVectData);
}

QvrtStatus Scale(const QvrtImg& input, const QvrtScaleLayer& layer, const QvrtImg& output, QvrtForm form) {
  const bool isVector = input.iImgDims == 1;
  const int factorCount = isVector ? input.iImgWth : input.iImgChnl;
  if (!input.pfImgData || !output.pfImgData || !layer.stScaleData.pfVectData) return QVRT_ERR_SCALE_NULL;
  if (!qvSameShape(input, output) || layer.stScaleData.iVectLenth < factorCount) {
    return QVRT_REFUSE_AS(form, QVRT_ERR_SCALE_SIZE,
                          "pstInpImg->iImgChnl: %d, pstOutImg->iImgChnl: %d, pstInpImg->iImgChnl: %d, "
                          "pstScaleData->iVectLenth: %d, pstInpImg->iImgHgt: %d, pstOutImg->iImgHgt: %d, "
                          "pstInpImg->iImgWth: %d, pstOutImg->iImgWth: %d",
                          input.iImgChnl, output.iImgChnl, input.iImgChnl, layer.stScaleData.iVectLenth, input.iImgHgt,
                          output.iImgHgt, input.iImgWth, output.iImgWth);
  }
  // The vector form turns down a pitch under 4 even where the plane would fit it, such as a 3 x 1
  // map with pitch 3. The plain form accepts that.
  if (form == QvrtForm::kVector && input.iImgPitch < 4) {
    return QVRT_REFUSE(QVRT_ERR_SCALE_SIZE, "pstInpImg->iImgPitch: %d\n", input.iImgPitch);
  }
  if (layer.iBiasTerm == 1) RETURN_IF_FAILED(CheckBias(input, layer.stBiasData, form));

  // A vector of 3 takes three runs of one value, while a 4 x 2 map with 3 channels takes three
  // runs of 8.
  for (int i = 0; i < factorCount; ++i) {
    if (isVector) {
      ScaleRun(input.pfImgData + i, output.pfImgData + i, 1, layer, i, form);
    } else {
      ScaleRun(input.plane(i), output.plane(i), input.area(), layer, i, form);
    }
  }
  return 0;
}

}  // namespace

QvrtStatus qvScale_neon(const QvrtImg& input, const QvrtScaleLayer& layer, const QvrtImg& output) {
  return Scale(input, layer, output, QvrtForm::kVector);
}

QvrtStatus qvScale_c(const QvrtImg& input, const QvrtScaleLayer& layer, const QvrtImg& output) {
  return Scale(input, layer, output, QvrtForm::kPlain);
}

}  // namespace zeph
