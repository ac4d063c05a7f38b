#include "nn/cpu/layers/input_image.h"

#include <algorithm>

#include "base/result.h"
#include "base/vectorised.h"
#include "nn/cpu/layers/kernel_support.h"

namespace zeph {
namespace {

template <typename Sample>
ZEPH_VECTORISED void CopyPlanes(const Sample* src, const QvrtImg& output) {
  for (int c = 0; c < output.iImgChnl; ++c, src += output.area()) std::copy_n(src, output.area(), output.plane(c));
}

QvrtStatus LoadPlanar(const QvrtInpImgLayer& layer, const QvrtImg& output, QvrtForm form) {
  const bool floats = layer.iDataType == QVRT_NET_DATA_FLOAT;
  if (!floats && layer.iDataType != QVRT_NET_DATA_U8) return QVRT_ERR_INPUT_FORMAT;
  if (layer.iInpWth != output.iImgWth || layer.iInpHgt != output.iImgHgt) {
    if (form == QvrtForm::kPlain) {
      return QVRT_REFUSE(QVRT_ERR_INPUT_FORMAT, "Not Support QVRT_PIXEL_R_G_B with resize%s \n", floats ? "." : "");
    }
    return QVRT_REFUSE(QVRT_ERR_INPUT_FORMAT,
                       "Not Support QVRT_PIXEL_R_G_B with resize.(InW:%d, OutW:%d, InH:%d, OutH:%d) \n", layer.iInpWth,
                       output.iImgWth, layer.iInpHgt, output.iImgHgt);
  }
  if (!layer.pvdInpData || layer.iInpChnl != output.iImgChnl) return QVRT_ERR_INPUT_FORMAT;
  if (!output.pfImgData) return QVRT_ERR_INPUT_NO_PLANES;
  if (floats) {
    CopyPlanes(static_cast<const float*>(layer.pvdInpData), output);
  } else {
    CopyPlanes(static_cast<const uint8_t*>(layer.pvdInpData), output);
  }
  return 0;
}

QvrtStatus LoadPacked(const QvrtInpImgLayer& layer, const QvrtImg& output) {
  if (layer.iDataType == QVRT_NET_DATA_FLOAT) return QVRT_ERR_INPUT_FORMAT;
  return qvResizePixelsToPlanar(static_cast<const uint8_t*>(layer.pvdInpData), layer.iInpChnl, layer.iInpWth,
                                layer.iInpHgt, layer.uiPixelFmt,
                                {output.pfImgData, output.iImgChnl, output.iImgHgt, output.iImgWth, output.iImgPitch});
}

ZEPH_VECTORISED void Standardise(float* values, int count, float mean, float norm) {
  for (int i = 0; i < count; ++i) values[i] = (values[i] - mean) * norm;
}

QvrtStatus ProcessInput(const QvrtInpImgLayer& layer, const QvrtImg& output, QvrtForm form) {
  RETURN_IF_FAILED(layer.uiPixelFmt == QVRT_PIXEL_R_G_B ? LoadPlanar(layer, output, form) : LoadPacked(layer, output));
  if (form == QvrtForm::kPlain) return qvSubMeanAndNorm_c(output, layer.stMeanNorm);
  const QvrtStatus status = qvSubMeanAndNorm_neon(output, layer.stMeanNorm);
  return status == 0 ? 0 : QVRT_REFUSE(status, "qvSubMeanAndNorm_neon Err: %x \n", status);
}

}  // namespace

QvrtStatus qvSubMeanAndNorm_neon(const QvrtImg& image, const QvrtMeanNorm& meanNorm) {
  if (meanNorm.iShape != 0) {
    return QVRT_REFUSE(QVRT_ERR_MEAN_NORM_SHAPE, "Mean Norm Data Shape Err: %d \n", meanNorm.iShape);
  }
  return qvSubMeanAndNorm_c(image, meanNorm);
}

QvrtStatus qvSubMeanAndNorm_c(const QvrtImg& image, const QvrtMeanNorm& meanNorm) {
  const bool hasMean = meanNorm.iHasMean == 1, hasNorm = meanNorm.iHasNorm == 1;
  if (!hasMean && !hasNorm) return 0;
  for (int c = 0; c < image.iImgChnl; ++c) {
    Standardise(image.plane(c), image.area(), hasMean ? meanNorm.pfMean[c] : 0, hasNorm ? meanNorm.pfNorm[c] : 1);
  }
  return 0;
}

QvrtStatus qvInpImgProcess_neon(const QvrtInpImgLayer& layer, const QvrtImg& output) {
  return ProcessInput(layer, output, QvrtForm::kVector);
}

QvrtStatus qvInpImgProcess_c(const QvrtInpImgLayer& layer, const QvrtImg& output) {
  return ProcessInput(layer, output, QvrtForm::kPlain);
}

}  // namespace zeph
