// The ResizeBilinear layer.
#pragma once

#include "nn/cpu/feature_map.h"

namespace zeph {

enum : QvrtStatus { QVRT_ERR_RESIZE_BILINEAR = 900 };

struct QvrtResizeBilinearLayer {
  uint32_t uiAlignCorners = 0;  ///< 1: the corners of input and output coincide
};

/// Resamples every plane to the output's size, at least 2 x 2. There is no half-pixel offset: the first row and column
/// are the input's. The plain twin blends with four weights instead of two steps.
QvrtStatus qvResizeBilinear_neon(const QvrtImg& input, uint32_t alignCorners, const QvrtImg& output);
QvrtStatus qvResizeBilinear_c(const QvrtImg& input, uint32_t alignCorners, const QvrtImg& output);

}  // namespace zeph
