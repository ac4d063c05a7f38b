/*
 * Estimates the variance of luma noise by comparing the plane with a box-filtered copy of itself.
 * Windows in which the smooth copy is nearly flat are taken to show noise and not detail, and the
 * differences in their central blocks are counted in one histogram per brightness band. The
 * histograms then give a variance for each band and a mean over the bands, which also fills in for
 * bands that have no usable value of their own.
 */
#include "lowlight/fusion/noise_estimate.h"

#include <numeric>

#include "base/vectorised.h"
#include "lowlight/fusion/box_filter.h"

namespace zeph {
namespace {

constexpr int kNarrowRadius = 3, kWideRadius = 5;

/// Windows overlap by half, so that their central blocks tile the plane.
constexpr int kWindow = 8, kBlock = 4, kBlockInset = (kWindow - kBlock) / 2;
// With the inset of 2, the first block that can be counted starts at (3, 6).
constexpr Point kFirstWindow{1, 4};
constexpr float kFlatVariance = 8;

constexpr uint32_t kMinBandSamples = 1000;
constexpr double kNoNoise = 0.0001;

/// Of smooth - luma, from -255 to 255.
constexpr int kMaxDifference = 255;
using DifferenceHistogram = std::array<uint32_t, 2 * kMaxDifference + 1>;

// Adds up each column of an 8-row strip once, so that a window needs only 8 additions per mean
// instead of 64.
ZEPH_VECTORISED void SumColumns(ConstView<uint8_t> rows, uint32_t* __restrict sums, uint32_t* __restrict squares) {
  for (int x = 0; x < rows.width; ++x) {
    uint32_t sum = 0, square = 0;
    for (int y = 0; y < kWindow; ++y) {
      sum += rows.at(x, y);
      square += rows.at(x, y) * rows.at(x, y);
    }
    sums[x] = sum;
    squares[x] = square;
  }
}

float WindowMean(const uint32_t* columns) {
  return static_cast<float>(std::accumulate(columns, columns + kWindow, 0u)) / (kWindow * kWindow);
}

Result CountFlatDifferences(ConstView<uint8_t> luma, ConstView<uint8_t> smooth, std::span<DifferenceHistogram> bands) {
  Plane<uint32_t> columns;
  RETURN_IF_FAILED(columns.allocate({luma.width, 2}));
  uint32_t *sums = columns.row(0), *squares = columns.row(1);
  std::array<DifferenceHistogram*, 256> bandOfLevel;
  for (size_t level = 0; level < 256; ++level) {
    // Needs 1 to 256 bands. The last one takes the remainder: 5 bands are 51 levels wide, and
    // level 255 would fall into a sixth without the limit.
    bandOfLevel[level] = &bands[std::min(level / (256 / bands.size()), bands.size() - 1)];
  }

  const auto countBlock = [&](int left, int top) {
    for (int y = top; y < top + kBlock; ++y) {
      for (int x = left; x < left + kBlock; ++x) {
        const int level = smooth.at(x, y);
        // The offset keeps the index from going negative: smooth 100 and luma 103 count at 252.
        ++(*bandOfLevel[level])[level - luma.at(x, y) + kMaxDifference];
      }
    }
  };
  for (int y = kFirstWindow.y; y + kWindow <= luma.height; y += kBlock) {
    SumColumns(smooth.rows({y, y + kWindow}), sums, squares);
    for (int x = kFirstWindow.x; x + kWindow <= luma.width; x += kBlock) {
      const float mean = WindowMean(sums + x);
      // The variance is the mean of the squares less the square of the mean.
      if (WindowMean(squares + x) - mean * mean < kFlatVariance) countBlock(x + kBlockInset, y + kBlockInset);
    }
  }
  return POK;
}

float SumOfSquares(const DifferenceHistogram& histogram) {
  float sum = 0;
  for (int difference = -kMaxDifference; difference <= kMaxDifference; ++difference) {
    sum += static_cast<float>(difference * difference) * static_cast<float>(histogram[difference + kMaxDifference]);
  }
  return sum;
}

/// Fills `bandNoise`, with 0 where a band has too few samples, and returns the mean.
float Fusion_NoiseTask(std::span<const DifferenceHistogram> bands, std::span<float> bandNoise) {
  float weighted = 0, total = 0;
  for (size_t band = 0; band < bands.size(); ++band) {
    const uint32_t count = std::accumulate(bands[band].begin(), bands[band].end(), 0u);
    bandNoise[band] = 0;
    if (count < kMinBandSamples) continue;
    // The mean square about zero, so a constant offset between the plane and its smooth copy
    // counts as noise too.
    bandNoise[band] = SumOfSquares(bands[band]) / static_cast<float>(count);
    weighted += bandNoise[band] * static_cast<float>(count);
    total += static_cast<float>(count);
  }
  // Weighted by samples: 1000 at variance 4 and 3000 at variance 8 give 7. Without a usable band
  // the result is 0.
  return total > 0 ? weighted / total : 0;
}

}  // namespace

Result Fusion_EstimateNoise(MemMgr* memory, TaskPool* pool, ConstView<uint8_t> luma, float& noise,
                            std::span<float> bandNoise, bool wideWindow) {
  Plane<uint8_t> smooth;
  Buffer<DifferenceHistogram> bands;
  RETURN_IF_FAILED(smooth.allocate(luma.size(), memory));
  // Must start at zero, since the counting only increments. The length of `bandNoise` sets the
  // number of bands.
  RETURN_IF_FAILED(bands.allocateZeroed(bandNoise.size()));
  RETURN_IF_FAILED(Fusion_BoxFilter(memory, pool, luma, smooth, wideWindow ? kWideRadius : kNarrowRadius));
  RETURN_IF_FAILED(CountFlatDifferences(luma, smooth, bands.span()));
  noise = Fusion_NoiseTask(bands.span(), bandNoise);
  // Done after the mean is known, so that the replaced values do not influence it.
  std::replace_if(
      bandNoise.begin(), bandNoise.end(), [](float value) { return value < kNoNoise; }, noise);
  return POK;
}

}  // namespace zeph
