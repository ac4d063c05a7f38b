// The values that cut a share of the samples off each end of a map's histogram. The share is in thousandths, at most
// 500. Only every second row and column is sampled.
#pragma once

#include "base/view.h"

namespace zeph {

/// Without any sample, low is 255 and high is 0 (255 for a share of 500).
struct PercentileRange {
  int low = 0;
  int high = 0;

  bool operator==(const PercentileRange&) const = default;
};

/// A map of fewer than 16 rows or columns is sampled at every pixel.
PercentileRange ImageMat_HistPercentileRange(ConstView<uint8_t> map, int perMille);
PercentileRange ImageMat_HistPercentileRangeNonZero(ConstView<uint8_t> map, int perMille);

/// Only where `mask`, which is at least as large as the map, exceeds `maskThreshold`.
PercentileRange ImageMat_HistPercentileRangeMasked(ConstView<uint8_t> map, ConstView<uint8_t> mask, int perMille,
                                                   int maskThreshold);
PercentileRange ImageMat_HistPercentileRangeMaskedNonZero(ConstView<uint8_t> map, ConstView<uint8_t> mask, int perMille,
                                                          int maskThreshold);

}  // namespace zeph
