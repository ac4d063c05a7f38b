#include "nn/cpu/layers/detection_output.h"

#include "nn/cpu/layers/kernel_support.h"

namespace zeph {

QvrtStatus qvDetectionOutput_c(const QvrtImg& confidence, const QvrtImg& location, const QvrtImg& priors,
                               const QvrtDetectionOutputLayer& layer, const QvrtImg& output) {
  if (!layer.hasValidThresholds()) {
    return QVRT_REFUSE(QVRT_ERR_DETECTION, "Error: fNmsThreshold:%f and fConfidenceThreshold:%f.\n",
                       layer.fNmsThreshold, layer.fConfidenceThreshold);
  }
  const QvrtDetectionInputs inputs{qvDenseValues(confidence), qvDenseValues(location), qvDenseValues(priors),
                                   priors.iImgWth};
  return qvSelectDetections(inputs, layer, QvrtSideRounding::kAfterProduct, qvDenseValues(output));
}

}  // namespace zeph
