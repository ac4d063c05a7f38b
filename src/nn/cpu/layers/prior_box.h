// The PriorBox layer: the default boxes of every cell of a feature map.
#pragma once

#include "nn/cpu/feature_map.h"

namespace zeph {

enum : QvrtStatus { QVRT_ERR_PRIOR_BOX = 787 };

struct QvrtPriorBoxParam {
  /// As an image size: that of the second input. As a step: the image size over the feature map's.
  static constexpr int kDerived = -123;

  float afVariance[4] = {};
  int32_t iFlip = 0;  ///< every aspect ratio also gives its inverse
  int32_t iClip = 0;  ///< coordinates are limited to 0..1
  int32_t iImgWth = 0;
  int32_t iImgHgt = 0;
  float fStepWth = 0;
  float fStepHgt = 0;
  float fOffset = 0;  ///< of a box's centre in its cell, in steps
};

struct QvrtPriorBoxLayer {
  QvrtPriorBoxParam stParam;
  QvrtVect stMinSizesVec;
  QvrtVect stMaxSizesVec;      ///< none, or one per minimum size
  QvrtVect stAspectRatiosVec;  ///< without the ratio 1, which is always made
};

/// The output's first row receives the boxes (x0, y0, x1, y1 as fractions of the image), which must fill it exactly,
/// and its second row their variances. Of the inputs only the sizes are read.
QvrtStatus qvPriorBox(const QvrtImg& featureMap, const QvrtImg& image, const QvrtPriorBoxLayer& layer,
                      const QvrtImg& output);

}  // namespace zeph
