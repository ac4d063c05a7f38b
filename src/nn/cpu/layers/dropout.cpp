#include "nn/cpu/layers/dropout.h"

#include <cstdio>

#include "base/vectorised.h"
#include "nn/cpu/layers/kernel_support.h"

namespace zeph {
namespace {

ZEPH_VECTORISED void Multiply(const float* src, float* dst, int count, float scale) {
  if (src != dst || scale != 1) qvMapValues(src, dst, count, [=](float x) { return x * scale; });
}

}  // namespace

QvrtStatus qvDropOut_neon(const QvrtImg& input, const QvrtImg& output, float scale) {
  if (!input.pfImgData || !output.pfImgData || !qvSameShape(input, output)) return QVRT_ERR_DROPOUT;
  for (int c = 0; c < input.iImgChnl; ++c) Multiply(input.plane(c), output.plane(c), input.area(), scale);
  return 0;
}

QvrtStatus qvDropOut_c(const QvrtImg& input, const QvrtImg& output, float scale) {
  if (input.iImgPitch % 4 != 0 || output.iImgPitch % 4 != 0) {
    std::printf("error:ImgPitch must be an integer multiple of 4 \n ");
    return QVRT_ERR_DROPOUT;
  }
  return qvDropOut_neon(input, output, scale);
}

QvrtStatus qvDropOutVec_neon(const QvrtVect& input, const QvrtVect& output, float scale) {
  if (!input.pfVectData || !output.pfVectData || input.iVectLenth != output.iVectLenth) return QVRT_ERR_DROPOUT;
  Multiply(input.pfVectData, output.pfVectData, input.iVectLenth, scale);
  return 0;
}

QvrtStatus qvDropOutVec_c(const QvrtVect& input, const QvrtVect& output, float scale) {
  return qvDropOutVec_neon(input, output, scale);
}

}  // namespace zeph
