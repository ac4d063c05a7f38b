/*
 * Computes the logistic function over maps and vectors. The image routine checks its arguments and
 * handles one plane at a time, and the vector routine treats its data as a single run. Both end in
 * the same run function, which splits the values into an approximated front part and a remainder
 * computed in double precision. The form decides how long the front part is.
 */
#include "nn/cpu/layers/sigmoid.h"

#include <cmath>

#include "base/vectorised.h"
#include "nn/cpu/layers/approximations.h"
#include "nn/cpu/layers/kernel_support.h"

namespace zeph {
namespace {

// The split depends on position, not on value: in the vector form a run of 10 has 8 approximated
// values and 2 exact ones, so equal inputs can differ slightly in the output. Each value is read
// before its own slot is written, which is what lets source and destination be the same.
ZEPH_VECTORISED void SigmoidRun(const float* src, float* dst, int count, QvrtForm form) {
  const int fast = qvApproximatedCount(count, form);
  qvMapValues(src, dst, fast, [](float x) { return qvApproximateReciprocal(qvApproximateExp(-x) + 1); });
  // Double precision keeps the extremes well behaved: for -1000 the exponential becomes infinite
  // and the result is 0.
  for (int i = fast; i < count; ++i) dst[i] = static_cast<float>(1 / (std::exp(double{-src[i]}) + 1));
}

QvrtStatus SigmoidImage(const QvrtImg& input, const QvrtImg& output, QvrtForm form) {
  if (!input.pfImgData || !output.pfImgData) {
    return QVRT_REFUSE_AS(form, QVRT_ERR_SIGMOID_NULL, "pfInImgData: %p, pfOutImgData: %p\n", input.pfImgData,
                          output.pfImgData);
  }
  // The pitch has to match as well, although the loop below finds the planes of each map
  // separately.
  if (!qvSameShape(input, output) || input.iImgPitch != output.iImgPitch) {
    return QVRT_REFUSE_AS(
        form, QVRT_ERR_SIGMOID_SIZE,
        "iInW: %d, iOutW: %d, iInH: %d, iOutH: %d, iInCh: %d, iOutCh: %d, iInPitch: %d, iOutPitch: %d\n", input.iImgWth,
        output.iImgWth, input.iImgHgt, output.iImgHgt, input.iImgChnl, output.iImgChnl, input.iImgPitch,
        output.iImgPitch);
  }
  // The split starts afresh in every plane, so each one may have its own remainder.
  for (int c = 0; c < input.iImgChnl; ++c) SigmoidRun(input.plane(c), output.plane(c), input.area(), form);
  return 0;
}

QvrtStatus SigmoidVector(const QvrtVect& input, const QvrtVect& output, QvrtForm form) {
  if (!input.pfVectData || !output.pfVectData) {
    return QVRT_REFUSE_AS(form, QVRT_ERR_SIGMOID_NULL, "pfInpVecData: %p, pfOutVecData: %p\n", input.pfVectData,
                          output.pfVectData);
  }
  if (input.iVectLenth != output.iVectLenth) {
    return QVRT_REFUSE_AS(form, QVRT_ERR_SIGMOID_SIZE, "iInpLen: %d, iOutLen: %d\n", input.iVectLenth,
                          output.iVectLenth);
  }
  SigmoidRun(input.pfVectData, output.pfVectData, input.iVectLenth, form);
  return 0;
}

}  // namespace

QvrtStatus qvSigmoid_neon(const QvrtImg& input, const QvrtImg& output) {
  return SigmoidImage(input, output, QvrtForm::kVector);
}

QvrtStatus qvSigmoid_c(const QvrtImg& input, const QvrtImg& output) {
  return SigmoidImage(input, output, QvrtForm::kPlain);
}

QvrtStatus qvSigmoidVec_neon(const QvrtVect& input, const QvrtVect& output) {
  return SigmoidVector(input, output, QvrtForm::kVector);
}

QvrtStatus qvSigmoidVec_c(const QvrtVect& input, const QvrtVect& output) {
  return SigmoidVector(input, output, QvrtForm::kPlain);
}

}  // namespace zeph
