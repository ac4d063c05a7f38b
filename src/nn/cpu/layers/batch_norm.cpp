/*
 * Scales and shifts a map with coefficients that the layer record supplies. The entry refuses null
 * pointers first and mismatched sizes second, so the two loops can run unchecked; one takes a
 * single coefficient pair for a whole plane, the other a pair for each element.
 */
#include "nn/cpu/layers/batch_norm.h"

#include <cmath>

#include "base/vectorised.h"
#include "nn/log.h"

namespace zeph {
namespace {

ZEPH_VECTORISED void MapPlane(const float* src, int count, float factor, float addend, float* dst) {
  for (int i = 0; i < count; ++i) dst[i] = std::fma(factor, src[i], addend);
}

ZEPH_VECTORISED void MapVector(const float* src, int count, const float* factors, const float* addends, float* dst) {
  for (int i = 0; i < count; ++i) dst[i] = std::fma(factors[i], src[i], addends[i]);
}

}  // namespace

QvrtStatus qvBatchNorm_neon(const QvrtImg& input, const QvrtBNParam& param, const QvrtImg& output) {
  const float *addends = param.stAData.pfVectData, *factors = param.stBData.pfVectData;
  if (!input.pfImgData || !addends || !factors || !output.pfImgData) {
    return QVRT_FAIL(QVRT_ERR_BN_NULL, "%x \n", QVRT_ERR_BN_NULL);
  }
  const bool isImage = input.iImgDims == 3;
  // An image of 8 channels needs 8 factors and 8 addends, whatever its height and width; a vector
  // of 10 needs 10 of each.
  const int length = isImage ? input.iImgChnl : input.iImgWth;
  if (!qvSameShape(input, output) || param.stAData.iVectLenth != length || param.stBData.iVectLenth != length) {
    return QVRT_FAIL(QVRT_ERR_BN_SIZE, "%x \n", QVRT_ERR_BN_SIZE);
  }
  if (!isImage) {
    MapVector(input.pfImgData, length, factors, addends, output.pfImgData);
    return 0;
  }
  for (int c = 0; c < length; ++c) MapPlane(input.plane(c), input.iImgPitch, factors[c], addends[c], output.plane(c));
  return 0;
}

}  // namespace zeph
