// Sorting, suppression and decoding of detection boxes, which run on the host for either back end.
#pragma once

#include <cstdint>
#include <span>

#include "nn/records.h"

namespace zeph {

enum : QvrtStatus { QVRT_ERR_DETECTION = 835 };

struct QvrtBox {
  float x0, y0, x1, y1;
};

/// Laid out as a record of the DetectionOutput layer: six floats.
struct QvrtDetection {
  float label;
  float score;
  QvrtBox box;
};

/// Sorts by descending score. The order of equal scores is that of one particular quicksort and is part of the result,
/// because it decides which of two equal boxes survives suppression.
void qvSortDetections(std::span<QvrtDetection> detections);

enum class QvrtBoxExtent {
  kContinuous,  ///< a side is x1 - x0
  kPixels,      ///< a side is x1 - x0 + 1
};

/// Greedy non-maximum suppression of sorted candidates: drops each one whose intersection over union with an earlier
/// survivor exceeds `threshold`. Moves the survivors to the front, in order, and returns them.
std::span<QvrtDetection> qvSuppressOverlaps(std::span<QvrtDetection> sorted, float threshold, QvrtBoxExtent extent);

struct QvrtDetectionOutputLayer {
  int32_t iClassNum = 0;
  int32_t iTopK = 0;      ///< candidates per class that enter suppression
  int32_t iKeepTopK = 0;  ///< records written at most
  int32_t iBackgroundLabel = 0;
  float fNmsThreshold = 0;
  float fConfidenceThreshold = 0;

  bool hasValidThresholds() const {
    return fNmsThreshold > 0 && fNmsThreshold < 1 && fConfidenceThreshold > 0 && fConfidenceThreshold < 1;
  }
};

struct QvrtDetectionInputs {
  std::span<const float> confidence;  ///< [prior][class]
  std::span<const float> location;    ///< [prior] dx, dy, dw, dh
  std::span<const float> priors;      ///< a row of boxes, then a row of their four variances
  int priorRowLength = 0;             ///< floats in each of those rows
};

/// Where a decoded side, exp(offset) x prior side, is rounded to single precision.
enum class QvrtSideRounding {
  kAfterProduct,      ///< the CPU back end
  kAfterExponential,  ///< the OpenCL back end
};

/// The single-shot detector's last step: decodes the boxes, suppresses overlaps per class and writes the best records
/// to the start of `output`. No count is written, and the rest of `output` keeps its contents. Gives
/// QVRT_ERR_DETECTION, with nothing written, for null data, a threshold outside (0, 1), inputs that are too short, an
/// output without room for iKeepTopK records, and without memory.
QvrtStatus qvSelectDetections(const QvrtDetectionInputs& inputs, const QvrtDetectionOutputLayer& layer,
                              QvrtSideRounding rounding, std::span<float> output);

}  // namespace zeph
