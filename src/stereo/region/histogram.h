#pragma once

#include <array>
#include <mutex>

#include "stereo/region/region.h"

namespace zeph {

using StereoHistogram = std::array<int, 256>;

/// Counts the pixels of a region by `binOf(value)`, which gives a uint8_t.
template <typename T, typename BinOf>
StereoHistogram Stereo_CountBins(TaskPool* pool, const StereoRegion& region, ConstView<T> plane, const BinOf& binOf) {
  StereoHistogram total{};
  std::mutex totalMutex;
  Stereo_RunBands(pool, region, [&](RowRange band) {
    // Neighbours mostly share a bin; in separate tables their increments need not wait for each other.
    std::array<StereoHistogram, 4> partial{};
    for (int y = band.begin; y < band.end; ++y) {
      const T* row = plane.row(y);
      const PixelSpan span = region.row(y);
      for (int x = span.first; x < span.end; ++x) ++partial[x & 3][binOf(row[x])];
    }
    const std::lock_guard lock(totalMutex);
    for (const StereoHistogram& counts : partial) {
      for (size_t bin = 0; bin < total.size(); ++bin) total[bin] += counts[bin];
    }
  });
  return total;
}

}  // namespace zeph
