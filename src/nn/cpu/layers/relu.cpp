/*
 * Applies one of three rectifiers to a feature map or a vector: clipping at zero, scaling the
 * negative values by a slope, or limiting to a range. The exported functions hand over to a shared
 * image or vector routine, which checks pointers, slope count and sizes before it writes a value.
 * Both routines then cut the data into runs that share one slope and send each run through the
 * same loop. The form passed along matters here only to how a refusal is handled, so the twins
 * compute alike.
 */
#include "nn/cpu/layers/relu.h"

#include "base/numeric.h"
#include "base/vectorised.h"
#include "nn/cpu/layers/kernel_support.h"

namespace zeph {
namespace {

constexpr float kCeiling = 6;

// The mode is tested once per run rather than once per value. The slope is used in modes 1 and 2
// only.
ZEPH_VECTORISED void qvReluPlane_neon(const float* src, float* dst, int count, int32_t mode, float slope) {
  if (mode == 0) {
    qvMapValues(src, dst, count, [](float x) { return x < 0 ? 0 : x; });
  } else if (mode == 1 || mode == 2) {
    // With a slope of 0.25, -8 becomes -2 while 3 stays 3.
    qvMapValues(src, dst, count, [=](float x) { return x > 0 ? x : slope * x; });
  } else {
    // Mode numbers other than 0, 1 and 2 land here, negative ones included: -3 gives 0, 4 stays 4
    // and 9 gives 6.
    qvMapValues(src, dst, count, [](float x) { return Clamp(x, 0, kCeiling); });
  }
}

QvrtStatus ReluImage(const QvrtImg& input, const QvrtReluLayer& layer, const QvrtImg& output, QvrtForm form) {
  const auto [slopeCount, slopes] = layer.stSlopeData;
  if (!input.pfImgData || !output.pfImgData || !slopes) {
    return QVRT_REFUSE_AS(form, QVRT_ERR_RELU_NULL, "pfInpImgData: %p, pfOutImgData: %p, pfSlopeBuf: %p \n",
                          input.pfImgData, output.pfImgData, slopes);
  }
  // The loop below indexes the slopes by channel unless there is just one, so a count in between
  // would be read past its end.
  if (slopeCount != 1 && slopeCount != input.iImgChnl) {
    return QVRT_REFUSE_AS(form, QVRT_ERR_RELU_SIZE, "iSlopeNum: %d, iInpImgChnl: %d, iSlopeNum: %d \n", slopeCount,
                          input.iImgChnl, slopeCount);
  }
  if (!qvSameShape(input, output)) {
    return QVRT_REFUSE_AS(
        form, QVRT_ERR_RELU_SIZE,
        "iInpImgWth: %d, iOutImgWth: %d, iInpImgHgt: %d, iOutImgHgt: %d,  iInpImgChnl: %d, iOutImgChnl: %d\n",
        input.iImgWth, output.iImgWth, input.iImgHgt, output.iImgHgt, input.iImgChnl, output.iImgChnl);
  }
  for (int c = 0; c < input.iImgChnl; ++c) {
    qvReluPlane_neon(input.plane(c), output.plane(c), input.area(), layer.enReluMode, slopes[slopeCount == 1 ? 0 : c]);
  }
  return 0;
}

QvrtStatus ReluVector(const QvrtVect& input, const QvrtReluLayer& layer, const QvrtVect& output, QvrtForm form) {
  const auto [slopeCount, slopes] = layer.stSlopeData;
  const int length = input.iVectLenth;
  if (!input.pfVectData || !output.pfVectData || !slopes) {
    return QVRT_REFUSE_AS(form, QVRT_ERR_RELU_NULL, "pfInpVecData: %p, pfOutVecData: %p, pfSlopeBuf: %p\n",
                          input.pfVectData, output.pfVectData, slopes);
  }
  if (slopeCount != 1 && slopeCount != length) {
    return QVRT_REFUSE_AS(form, QVRT_ERR_RELU_SIZE, "iSlopeNum: %d, iInpLen: %d \n", slopeCount, length);
  }
  if (output.iVectLenth != length) {
    return QVRT_REFUSE_AS(form, QVRT_ERR_RELU_SIZE, "iInpLen: %d, iOutLen: %d \n", length, output.iVectLenth);
  }
  // A vector of 5 is one run of 5 values with a single slope, but five runs of one value with five
  // slopes.
  const int valuesPerSlope = slopeCount == 1 ? length : 1;
  for (int i = 0; i < slopeCount; ++i) {
    qvReluPlane_neon(input.pfVectData + i, output.pfVectData + i, valuesPerSlope, layer.enReluMode, slopes[i]);
  }
  return 0;
}

}  // namespace

QvrtStatus qvRelu_neon(const QvrtImg& input, const QvrtReluLayer& layer, const QvrtImg& output) {
  return ReluImage(input, layer, output, QvrtForm::kVector);
}

QvrtStatus qvRelu_c(const QvrtImg& input, const QvrtReluLayer& layer, const QvrtImg& output) {
  return ReluImage(input, layer, output, QvrtForm::kPlain);
}

QvrtStatus qvReluVec_neon(const QvrtVect& input, const QvrtReluLayer& layer, const QvrtVect& output) {
  return ReluVector(input, layer, output, QvrtForm::kVector);
}

QvrtStatus qvReluVec_c(const QvrtVect& input, const QvrtReluLayer& layer, const QvrtVect& output) {
  return ReluVector(input, layer, output, QvrtForm::kPlain);
}

}  // namespace zeph
