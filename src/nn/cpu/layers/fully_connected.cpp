#include "nn/cpu/layers/fully_connected.h"

#include <cmath>

#include "base/result.h"
#include "base/vectorised.h"
#include "nn/cpu/layers/kernel_support.h"

namespace zeph {
namespace {

/// `start` plus the dot product of the planes of `input` with one dense row of weights. The sum starts from `start`,
/// which rounds differently from adding it at the end.
ZEPH_VECTORISED float WeightedSum(float start, const QvrtImg& input, const float* weights) {
  constexpr int kLanes = 8;
  const int area = input.area(), grouped = area - area % kLanes;
  float lanes[kLanes] = {}, sum = start;
  for (int c = 0; c < input.iImgChnl; ++c, weights += area) {
    const float* values = input.plane(c);
    for (int i = 0; i < grouped; i += kLanes) {
      for (int lane = 0; lane < kLanes; ++lane)
        lanes[lane] = std::fma(values[i + lane], weights[i + lane], lanes[lane]);
    }
    for (int i = grouped; i < area; ++i) sum += values[i] * weights[i];
  }
  for (const float lane : lanes) sum += lane;
  return sum;
}

QvrtStatus CheckSizes(const QvrtImg& input, const QvrtFCLayer& layer, int length, QvrtForm form) {
  const QvrtMat& weights = layer.stWeightMat;
  const int biasLength = layer.stBiasData.iVectLenth;
  if (input.iImgDims == 1) {
    if (biasLength == length && weights.iMatHgt == length && weights.iMatWth == input.iImgWth) return 0;
    return QVRT_REFUSE_AS(
        form, QVRT_ERR_FC,
        "iOutVLen: %d, Bias_VectLenth: %d, iOutVLen: %d, Weight_MatHgt: %d, iInpVLen: %d, Weight_MatWth: %d\n", length,
        biasLength, length, weights.iMatHgt, input.iImgWth, weights.iMatWth);
  }
  if (input.iImgDims != 2 && input.iImgDims != 3) return QVRT_REFUSE_AS(form, QVRT_ERR_FC, "fc not supoorted \n");
  if (biasLength != length) {
    return QVRT_REFUSE_AS(form, QVRT_ERR_FC, "iOutVecLen: %d, Bias_VectLenth: %d\n", length, biasLength);
  }
  return weights.iMatHgt == length && weights.iMatWth == qvElementCount(input) ? 0 : QVRT_ERR_FC;
}

QvrtStatus FullyConnect(const QvrtImg& input, const QvrtFCLayer& layer, const QvrtImg& output, QvrtForm form) {
  RETURN_IF_FAILED(CheckSizes(input, layer, output.iImgWth, form));
  const QvrtMat& weights = layer.stWeightMat;
  const QvrtImg values = input.iImgDims == 1 ? QvrtImg{1, 0, 1, 1, input.iImgWth, 0, input.pfImgData} : input;
  for (int o = 0; o < output.iImgWth; ++o) {
    const float bias = layer.iHasBias == 1 ? layer.stBiasData.pfVectData[o] : 0;
    output.pfImgData[o] = WeightedSum(bias, values, weights.pfMatData + ptrdiff_t{o} * weights.iMatWth);
  }
  return 0;
}

}  // namespace

QvrtStatus qvFullyConnected_neon(const QvrtImg& input, const QvrtFCLayer& layer, const QvrtImg& output) {
  return FullyConnect(input, layer, output, QvrtForm::kVector);
}

QvrtStatus qvFullyConnected_c(const QvrtImg& input, const QvrtFCLayer& layer, const QvrtImg& output) {
  return FullyConnect(input, layer, output, QvrtForm::kPlain);
}

}  // namespace zeph
