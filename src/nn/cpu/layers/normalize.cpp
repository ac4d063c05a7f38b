/*
 * Scales a feature map by inverse L2 norms and by the layer's factors. Both entry points take the
 * same path: the arguments are checked, then the spatial flag chooses between norms over whole
 * planes and norms at each position across the channels. The second way needs a scratch plane,
 * allocated per call. The form handed down changes how float sums and products are grouped, so the
 * two entry points may differ in the last bits of a result.
 */
#include "nn/cpu/layers/normalize.h"

#include <algorithm>
#include <cmath>

#include "base/result.h"
#include "base/vectorised.h"
#include "nn/cpu/layers/kernel_support.h"

namespace zeph {
namespace {

// The root and the division run in double; callers round to float afterwards, so the result is
// rounded to float once.
double InverseRoot(float value) { return 1 / std::sqrt(double{value}); }

// The index is in range only because CheckArguments has matched the factor count to the shared
// flag.
float FactorOf(const QvrtNormalizeLayer& layer, int channel) {
  return layer.stScaleData.pfVectData[layer.iIsChannelShared ? 0 : channel];
}

/// In four interleaved partial sums, or in one for the plain twin.
float SumOfSquares(const QvrtImg& map, QvrtForm form) {
  // With mask 3, cell 5 goes to lane 1; with mask 0 every cell goes to lane 0 and the sum is
  // strictly sequential.
  const int laneMask = form == QvrtForm::kVector ? 3 : 0;
  float lanes[4] = {};
  for (int c = 0; c < map.iImgChnl; ++c) {
    const float* plane = map.plane(c);
    for (int i = 0; i < map.area(); ++i) lanes[i & laneMask] += plane[i] * plane[i];
  }
  return lanes[0] + lanes[1] + lanes[2] + lanes[3];
}

/// One norm for each plane, or one for them all.
void NormalizePlanes(const QvrtImg& input, const QvrtNormalizeLayer& layer, const QvrtImg& output, QvrtForm form) {
  // Across channels, the single pass covers all planes; otherwise six channels make six passes.
  // With no channels the step may be 0, but the loop is not entered.
  const int planesPerNorm = layer.iIsAcrossChannel ? input.iImgChnl : 1;
  for (int first = 0; first < input.iImgChnl; first += planesPerNorm) {
    const float squares = SumOfSquares(input.channels(first, planesPerNorm), form);
    // The epsilon is added under the root, so a positive one keeps an all-zero plane from dividing
    // by zero. Squares of 25 with epsilon 0 give 0.2.
    const auto inverseNorm = static_cast<float>(InverseRoot(layer.fEps + squares));
    for (int c = first; c < first + planesPerNorm; ++c) {
      const float factor = FactorOf(layer, c);
      qvMapValues(input.plane(c), output.plane(c), input.area(), [=](float x) {
        // Float products round differently when regrouped, so the brackets are part of each form's
        // result.
        return form == QvrtForm::kPlain ? x * inverseNorm * factor : x * (inverseNorm * factor);
      });
    }
  }
}

/// One norm for each position, across the channels. `norms` has room for a plane.
ZEPH_VECTORISED void NormalizePositions(const QvrtImg& input, const QvrtNormalizeLayer& layer, const QvrtImg& output,
                                        float* __restrict norms, QvrtForm form) {
  const int area = input.area();
  // Starting from the epsilon puts it under the root without a separate addition later.
  std::fill_n(norms, area, layer.fEps);
  for (int c = 0; c < input.iImgChnl; ++c) {
    const float* src = input.plane(c);
    for (int i = 0; i < area; ++i) norms[i] += src[i] * src[i];
  }
  // The vector form multiplies a shared factor in while the value is still a double, which saves
  // one rounding to float.
  const bool factorInNorms = layer.iIsChannelShared && form == QvrtForm::kVector;
  const double sharedFactor = factorInNorms ? FactorOf(layer, 0) : 1;
  // From here the buffer holds inverse norms, no longer sums of squares.
  for (int i = 0; i < area; ++i) norms[i] = static_cast<float>(InverseRoot(norms[i]) * sharedFactor);
  for (int c = 0; c < input.iImgChnl; ++c) {
    // A factor already folded into the norms must not be applied twice, hence the 1.
    const float factor = factorInNorms ? 1 : FactorOf(layer, c);
    const float* src = input.plane(c);
    float* dst = output.plane(c);
    for (int i = 0; i < area; ++i) {
      dst[i] = form == QvrtForm::kPlain ? src[i] * norms[i] * factor : src[i] * (norms[i] * factor);
    }
  }
}

QvrtStatus CheckArguments(const QvrtImg& input, const QvrtNormalizeLayer& layer, const QvrtImg& output, QvrtForm form) {
  const auto [factorCount, factors] = layer.stScaleData;
  if (!input.pfImgData || !factors || !output.pfImgData) {
    return QVRT_REFUSE_AS(
        form, QVRT_ERR_NORMALIZE_BUFFER,
        "pstInpImg->pfImgData: %p, pstNormalizeParam->stScaleData.pfVectData: %p, pstOutImg->pfImgData: %p\n",
        input.pfImgData, factors, output.pfImgData);
  }
  if (!qvSameShape(input, output)) {
    return QVRT_REFUSE_AS(form, QVRT_ERR_NORMALIZE_PARAM,
                          "pstInpImg->iImgChnl: %d, pstOutImg->iImgChnl: %d, pstInpImg->iImgHgt: %d, "
                          "pstOutImg->iImgHgt: %d, pstInpImg->iImgWth: %d, pstOutImg->iImgWth: %d \n",
                          input.iImgChnl, output.iImgChnl, input.iImgHgt, output.iImgHgt, input.iImgWth,
                          output.iImgWth);
  }
  if (layer.iIsChannelShared && factorCount != 1) {
    return QVRT_REFUSE_AS(form, QVRT_ERR_NORMALIZE_PARAM,
                          "pstNormalizeParam->iIsChannelShared: %d, pstNormalizeParam->stScaleData.iVectLenth: %d\n",
                          layer.iIsChannelShared, factorCount);
  }
  // Without sharing, FactorOf indexes by channel, so the count has to equal the channel count
  // exactly.
  if (!layer.iIsChannelShared && factorCount != input.iImgChnl) {
    return QVRT_REFUSE_AS(form, QVRT_ERR_NORMALIZE_PARAM,
                          "pstNormalizeParam->iIsChannelShared: %d, pstNormalizeParam->stScaleData.iVectLenth: %d, "
                          "pstInpImg->iImgChnl: %d\n",
                          0, factorCount, input.iImgChnl);
  }
  // Normalize tests the spatial flag alone, so without this refusal a layer with neither flag
  // would be normalised across channels.
  if (!layer.iIsAcrossSpatial && !layer.iIsAcrossChannel) {
    return QVRT_REFUSE_AS(form, QVRT_ERR_NORMALIZE_PARAM, "normalize op not supported\n");
  }
  return 0;
}

QvrtStatus Normalize(const QvrtImg& input, const QvrtNormalizeLayer& layer, const QvrtImg& output, QvrtForm form) {
  RETURN_IF_FAILED(CheckArguments(input, layer, output, form));
  // With both flags set this branch also wins, and NormalizePlanes then takes one norm over the
  // whole map.
  if (layer.iIsAcrossSpatial) {
    NormalizePlanes(input, layer, output, form);
    return 0;
  }
  const QvrtFloats norms = qvAllocFloats(input.area());
  if (!norms) return QVRT_REFUSE_AS(form, QVRT_ERR_NORMALIZE_BUFFER, "pfSquareSumBuf: %p\n", norms.get());
  NormalizePositions(input, layer, output, norms.get(), form);
  return 0;
}

}  // namespace

QvrtStatus qvNormalize_neon(const QvrtImg& input, const QvrtNormalizeLayer& layer, const QvrtImg& output) {
  return Normalize(input, layer, output, QvrtForm::kVector);
}

QvrtStatus qvNormalize_c(const QvrtImg& input, const QvrtNormalizeLayer& layer, const QvrtImg& output) {
  return Normalize(input, layer, output, QvrtForm::kPlain);
}

}  // namespace zeph
