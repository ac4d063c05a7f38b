// The RoiPool layer: pools a region of interest into a fixed grid of bins.
#pragma once

#include "nn/cpu/feature_map.h"

namespace zeph {

enum : QvrtStatus { QVRT_ERR_ROI_NULL = 18, QVRT_ERR_ROI_SHAPE = 20, QVRT_ERR_ROI_NONE = 884 };

struct QvrtRoiPoolLayer {
  uint32_t uiPoolMethod = 0;  ///< 0 maximum, others average
  float fSpatialScale = 0;    ///< feature-map cells per pixel of the net's input
};

/// Each row of `rois` starts with x1, y1, x2, y2. There is only one output grid, and the last row wins it. Bins
/// outside the feature map give 0.
QvrtStatus qvRoiPooling(const QvrtImg& featureMap, const QvrtImg& rois, const QvrtRoiPoolLayer& layer,
                        const QvrtImg& output);

}  // namespace zeph
