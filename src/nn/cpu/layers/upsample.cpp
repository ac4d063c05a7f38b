/*
 * Enlarges a feature map by repeating each pixel strideX times across and strideY times down,
 * multiplied by a shared or per-channel factor. The public entry points pass through UpSample,
 * which checks the sizes and the number of factors before Enlarge fills the rows. They differ in
 * whether the horizontal stride is a run-time int or a Fixed type, and in the status they hand
 * down for failures.
 */
#include "nn/cpu/layers/upsample.h"

#include <type_traits>

#include "base/vectorised.h"
#include "nn/cpu/layers/kernel_support.h"

namespace zeph {
namespace {

/// A stride that the compiler knows, so that it can widen a row with shuffles.
template <int kStride>
using Fixed = std::integral_constant<int, kStride>;

// Takes either kind of stride, since a Fixed value converts to int in the loop bound and the
// index. With strideX 2, src[3] fills dst[6] and dst[7].
template <typename Stride>
ZEPH_VECTORISED void Enlarge(const QvrtImg& input, Stride strideX, int strideY, const QvrtVect& scale,
                             const QvrtImg& output) {
  const int width = input.iImgWth;
  for (int c = 0; c < input.iImgChnl; ++c) {
    // A single factor serves all channels; otherwise UpSample has made sure that there is one for
    // each channel.
    const float factor = scale.pfVectData[scale.iVectLenth == 1 ? 0 : c];
    for (int y = 0; y < input.iImgHgt; ++y) {
      for (int repeat = 0; repeat < strideY; ++repeat) {
        // The restrict qualifiers promise that the rows do not overlap, so the enlargement cannot
        // run in place.
        const float* __restrict src = input.row(c, y);
        float* __restrict dst = output.row(c, y * strideY + repeat);
        for (int x = 0; x < width; ++x) {
          for (int i = 0; i < strideX; ++i) dst[x * strideX + i] = factor * src[x];
        }
      }
    }
  }
}

// `failure` is the status returned for a mismatch and also selects the wording of the messages.
template <typename Stride>
QvrtStatus UpSample(const QvrtImg& input, Stride strideX, int strideY, const QvrtVect& scale, const QvrtImg& output,
                    QvrtStatus failure) {
  const bool wide = failure == QVRT_ERR_UPSAMPLE_WIDE;
  // The products are 64-bit, so an oversized input cannot wrap around and match the output by
  // chance.
  if (output.iImgWth != int64_t{input.iImgWth} * strideX || output.iImgHgt != int64_t{input.iImgHgt} * strideY ||
      output.iImgChnl != input.iImgChnl) {
    return QVRT_REFUSE(failure,
                       "%s In/Out Img size error  iInpImgWth: %d, iOutImgWth: %d, iInpImgHgt: %d, iOutImgHgt: %d \n",
                       wide ? "[ERROR]" : "", input.iImgWth, output.iImgWth, input.iImgHgt, output.iImgHgt);
  }
  if (scale.iVectLenth != 1 && scale.iVectLenth != input.iImgChnl) {
    return QVRT_REFUSE(failure, "%s vector lenth error iScaleLth: %d, ImgChl: %d \n", wide ? "[ERROR] Scale" : " scale",
                       scale.iVectLenth, input.iImgChnl);
  }
  Enlarge(input, strideX, strideY, scale, output);
  return 0;
}

}  // namespace

QvrtStatus qvUpSampling_c(const QvrtImg& input, int strideX, int strideY, const QvrtVect& scale,
                          const QvrtImg& output) {
  return UpSample(input, strideX, strideY, scale, output, QVRT_ERR_UPSAMPLE);
}

QvrtStatus qvUpSampling2x2_neon(const QvrtImg& input, const QvrtVect& scale, const QvrtImg& output) {
  return UpSample(input, Fixed<2>{}, 2, scale, output, QVRT_ERR_UPSAMPLE);
}

QvrtStatus qvUpSampling4x4_neon(const QvrtImg& input, const QvrtVect& scale, const QvrtImg& output) {
  return UpSample(input, Fixed<4>{}, 4, scale, output, QVRT_ERR_UPSAMPLE_WIDE);
}

QvrtStatus qvUpSampling8x8_neon(const QvrtImg& input, const QvrtVect& scale, const QvrtImg& output) {
  return UpSample(input, Fixed<8>{}, 8, scale, output, QVRT_ERR_UPSAMPLE_WIDE);
}

QvrtStatus qvUpSampling16x16_neon(const QvrtImg& input, const QvrtVect& scale, const QvrtImg& output) {
  return UpSample(input, Fixed<16>{}, 16, scale, output, QVRT_ERR_UPSAMPLE_WIDE);
}

}  // namespace zeph
