// The InpImg layer: brings the caller's image to the net's size, as float planes, and normalises it.
#pragma once

#include "nn/cpu/feature_map.h"
#include "nn/pixel_input.h"

namespace zeph {

enum : QvrtStatus { QVRT_ERR_MEAN_NORM_SHAPE = 868 };

struct QvrtMeanNorm {
  int32_t iShape = 0;    ///< 0 per channel. Nets accept 1 (per position) and 2 (per element), the kernel does not.
  int32_t iHasMean = 0;  ///< only 1 counts
  int32_t iHasNorm = 0;  ///< only 1 counts
  const float* pfMean = nullptr;
  const float* pfNorm = nullptr;
};

/// The fields from iDataType to pvdInpData describe the caller's image of the current pass, which is dense.
struct QvrtInpImgLayer {
  uint32_t uiPixelFmt = 0;  ///< QvrtPixelLayout
  int32_t iDataType = 0;    ///< 1: 8-bit samples; 116: floats, for the planar layout only
  int32_t iInpChnl = 0;
  int32_t iInpWth = 0;
  int32_t iInpHgt = 0;
  const void* pvdInpData = nullptr;
  QvrtMeanNorm stMeanNorm;
};

/// Packed pixels are resized to the output; planar data must have its shape. See nn/pixel_input.h for the codes.
QvrtStatus qvInpImgProcess_neon(const QvrtInpImgLayer& layer, const QvrtImg& output);
QvrtStatus qvInpImgProcess_c(const QvrtInpImgLayer& layer, const QvrtImg& output);

/// (x - mean[c]) x norm[c], in place. The plain twin does not look at the shape.
QvrtStatus qvSubMeanAndNorm_neon(const QvrtImg& image, const QvrtMeanNorm& meanNorm);
QvrtStatus qvSubMeanAndNorm_c(const QvrtImg& image, const QvrtMeanNorm& meanNorm);

}  // namespace zeph
