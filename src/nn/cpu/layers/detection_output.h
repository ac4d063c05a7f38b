// The DetectionOutput layer. Its record and its work are shared with the OpenCL back end, in nn/boxes.h.
#pragma once

#include "nn/boxes.h"
#include "nn/cpu/feature_map.h"

namespace zeph {

/// qvSelectDetections on feature maps.
QvrtStatus qvDetectionOutput_c(const QvrtImg& confidence, const QvrtImg& location, const QvrtImg& priors,
                               const QvrtDetectionOutputLayer& layer, const QvrtImg& output);

}  // namespace zeph
