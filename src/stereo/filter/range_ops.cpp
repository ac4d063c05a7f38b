/*
 * Finds, cuts and rescales the values of a Q4 disparity map, row by row within the region. Markers
 * lie below the search minimum, so one comparison tells them from disparities, and the cutting
 * passes leave them alone to preserve the reason they record. The sparse cut needs two passes: it
 * counts the whole map before it changes a pixel, so the outcome does not depend on the order of
 * rows.
 */
#include "stereo/filter/range_ops.h"

#include <numeric>

#include "base/vectorised.h"
#include "stereo/region/histogram.h"

namespace zeph {
namespace {

ZEPH_VECTORISED void WidenBounds(const int16_t* row, PixelSpan span, int16_t lowestValid, DisparityBounds& bounds) {
  auto low = static_cast<int16_t>(bounds.low), high = static_cast<int16_t>(bounds.high);
  for (int x = span.first; x < span.end; ++x) {
    // An all-ones or all-zero mask in place of a branch, so the loop can be vectorised. An invalid
    // pixel becomes INT16_MAX for the minimum and INT16_MIN for the maximum, and so changes
    // neither.
    const int16_t valid = row[x] >= lowestValid ? -1 : 0;
    low = std::min(low, static_cast<int16_t>((row[x] & valid) | (INT16_MAX & ~valid)));
    high = std::max(high, static_cast<int16_t>((row[x] & valid) | (INT16_MIN & ~valid)));
  }
  bounds = {low, high};
}

ZEPH_VECTORISED void InvalidateRow(int16_t* row, PixelSpan span, int minDisparity, DisparityBounds bounds) {
  const int16_t lowestValid = Disparity_ToQ4(minDisparity);
  const int16_t marker = Disparity_Marker(minDisparity, DisparityMarker::kOutOfRange);
  for (int x = span.first; x < span.end; ++x) {
    const int16_t value = row[x];
    // The bounds stay int: they may lie far beyond 16 bits, as empty bounds from the point check
    // do, and narrowing them could make them wrap.
    row[x] = (value >= lowestValid) & ((value < bounds.low) | (value > bounds.high)) ? marker : value;
  }
}

/// Markers fall on level 0, with the search minimum.
uint8_t WholePixelLevel(int q4, int minDisparity) {
  return static_cast<uint8_t>(Clamp(Disparity_ToPixels(q4) - minDisparity, 0, 255));
}

}  // namespace

DisparityBounds Stereo_GetDisparityMinMax(const StereoRegion& region, ConstView<int16_t> disparity, int minDisparity) {
  DisparityBounds bounds{INT16_MAX, INT16_MIN};
  for (int y = 0; y < region.size.height; ++y) {
    WidenBounds(disparity.row(y), region.row(y), Disparity_ToQ4(minDisparity), bounds);
  }
  return bounds;
}

void Stereo_InvalidateOutOfRange(TaskPool* pool, const StereoRegion& region, View<int16_t> disparity, int minDisparity,
                                 DisparityBounds bounds) {
  Stereo_ForEachRow(pool, region,
                    [&](int y, PixelSpan span) { InvalidateRow(disparity.row(y), span, minDisparity, bounds); });
}

void Stereo_InvalidateSparseOutOfRange(TaskPool* pool, const StereoRegion& region, View<int16_t> disparity,
                                       int minDisparity, DisparityBounds bounds, float fraction) {
  StereoHistogram counts = Stereo_CountBins<int16_t>(
      pool, region, disparity, [minDisparity](int q4) { return WholePixelLevel(q4, minDisparity); });
  // Level 0 mixes the markers with disparities less than a pixel above the minimum, so it is left
  // out of the total and of level 1's neighbourhood.
  counts[0] = 0;
  const int total = std::accumulate(counts.begin(), counts.end(), 0);
  const int threshold = SaturateCast<int>(static_cast<float>(total) * fraction + 0.5f);
  StereoHistogram smoothed{};
  // Levels 0 and 255 keep a sum of 0, so out-of-bounds values there are cut whenever the threshold
  // is positive.
  for (int level = 1; level < 255; ++level) smoothed[level] = counts[level - 1] + counts[level] + counts[level + 1];

  Stereo_ForEachRow(pool, region, [&](int y, PixelSpan span) {
    int16_t* row = disparity.row(y);
    for (int x = span.first; x < span.end; ++x) {
      if (bounds.contains(row[x]) || row[x] < Disparity_ToQ4(minDisparity)) continue;
      if (smoothed[WholePixelLevel(row[x], minDisparity)] < threshold) {
        row[x] = Disparity_Marker(minDisparity, DisparityMarker::kOutOfRange);
      }
    }
  });
}

DisparityScale::DisparityScale(DisparityRange range) : origin_(Disparity_ToQ4(range.minDisparity)) {
  const int steps = Disparity_ToQ4(Clamp(range.numDisparities, 1, kMaxDisparities));
  // Entries of the table past this index are not filled; the call operator clamps to it and so
  // never reads them.
  last_ = steps - 1;
  // Adding half the divisor rounds to nearest. For 64 disparities there are 1024 steps, and step
  // 512 gives (130560 + 512) / 1024 = 128.
  for (int i = 0; i < steps; ++i) levels_[i] = static_cast<uint8_t>((255 * i + steps / 2) / steps);
}

void Stereo_ScaleDisparityToU8(TaskPool* pool, const StereoRegion& region, ConstView<int16_t> disparity,
                               DisparityRange range, View<uint8_t> out) {
  const DisparityScale scale(range);
  Stereo_ForEachRow(pool, region, [&](int y, PixelSpan span) {
    const int16_t* row = disparity.row(y);
    uint8_t* levels = out.row(y);
    Stereo_FillOutside(levels, out.width, span, 0);
    for (int x = span.first; x < span.end; ++x) levels[x] = scale(row[x]);
  });
}

}  // namespace zeph
