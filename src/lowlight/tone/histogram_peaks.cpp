/*
 * Looks for two strong, separate peaks in a luma histogram and measures how far apart they are.
 * The histogram is smoothed, its summits and clipped ends are marked, and marks that are low or
 * not clearly separated are removed. The order matters: the ends are found relative to the
 * outermost summits, and the thinning needs the marks in their final places.
 */
#include "lowlight/tone/histogram_peaks.h"

#include <numeric>

namespace zeph {
namespace {

constexpr int kBins = 256;
constexpr int kNoPeak = -1;
using Heights = std::array<int64_t, kBins>;
using Marks = std::array<bool, kBins>;

Heights Smooth(const LowLightHistogram& histogram) {
  const auto sum = [&](int first, int count) {
    return std::accumulate(histogram.begin() + first, histogram.begin() + first + count, int64_t{0});
  };
  // The two outermost bins on each side have no full window of five, so they average two or three
  // bins.
  Heights heights{sum(0, 2) / 2, sum(0, 3) / 3};
  for (int bin = 2; bin < kBins - 2; ++bin) heights[bin] = (sum(bin - 2, 5) + 2) / 5;
  heights[kBins - 2] = sum(kBins - 3, 3) / 3;
  heights[kBins - 1] = sum(kBins - 2, 2) / 2;
  return heights;
}

// A summit is where the slope across a bin falls through zero. For heights 1, 3, 6, 5, 2 the
// slopes around the middle bin are 5, 2 and -4, so it is marked. The slopes reach two bins away,
// which is why the loops stay within 2..253.
Marks MarkSummits(const Heights& heights) {
  const auto slope = [&](int bin) { return heights[bin + 1] - heights[bin - 1]; };
  Marks marks{};
  for (int bin = 2; bin < kBins - 2; ++bin) {
    const bool turns = slope(bin) == 0 || (slope(bin) > 0 && (slope(bin - 1) < 0 || slope(bin + 1) < 0));
    marks[bin] = turns && slope(bin + 1) < slope(bin - 1);
  }
  for (int bin = 2; bin < kBins - 2; ++bin) {
    if (!marks[bin]) continue;
    const int higher = heights[bin + 1] > heights[bin] ? bin + 1 : heights[bin - 1] > heights[bin] ? bin - 1 : bin;
    // Clearing comes before setting, because `higher` may be the bin itself.
    marks[bin] = false;
    marks[higher] = true;
  }
  return marks;
}

/// A pile of clipped samples at an end has no summit: marks the highest bin beyond the outermost mark.
void MarkEnd(const Heights& heights, int end, int outward, Marks& marks) {
  const auto inside = [](int bin) { return bin >= 0 && bin < kBins; };
  int highest = end;
  while (inside(highest) && !marks[highest]) highest -= outward;
  // Without any summit there is nothing to measure from, and the end stays unmarked.
  if (!inside(highest)) return;
  for (int bin = highest; inside(bin); bin += outward) {
    if (heights[bin] > heights[highest]) highest = bin;
  }
  marks[highest] = true;
}

/// Leaves the peaks of at least mean height that a valley and some distance keep apart.
void KeepDistinctPeaks(const Heights& heights, int64_t mean, Marks& marks) {
  constexpr int kLeastDistance = 9;  // bins
  int previous = kNoPeak;
  for (int bin = 0; bin < kBins; ++bin) {
    if (heights[bin] < mean) marks[bin] = false;
    if (!marks[bin]) continue;
    if (previous != kNoPeak) {
      const int64_t valley = *std::min_element(heights.begin() + previous, heights.begin() + bin + 1);
      // Two peaks count as one when they are close or when the lowest bin between them is still
      // above the mean. The lower one goes, and of equals the earlier. With 500 at bin 20 and 300
      // at bin 26, bin 26 is dropped and `previous` stays 20.
      if (bin - previous < kLeastDistance || valley > mean)
        marks[heights[bin] < heights[previous] ? bin : previous] = false;
    }
    if (marks[bin]) previous = bin;
  }
}

/// Of equal peaks, the one nearest to `from`.
int HighestPeak(const Heights& heights, const Marks& marks, int from, int step, int count) {
  int best = kNoPeak;
  for (int bin = from; count > 0; --count, bin += step) {
    if (marks[bin] && (best == kNoPeak || heights[bin] > heights[best])) best = bin;
  }
  return best;
}

}  // namespace

int LowLight_PeakSpreadPercent(const LowLightHistogram& histogram) {
  constexpr int kBinsPerSide = 112;
  const Heights heights = Smooth(histogram);
  const int64_t mean = std::accumulate(heights.begin(), heights.end(), int64_t{0}) / kBins;
  Marks marks = MarkSummits(heights);
  MarkEnd(heights, 0, -1, marks);
  MarkEnd(heights, kBins - 1, 1, marks);
  KeepDistinctPeaks(heights, mean, marks);

  // The dark side covers bins 0..111 and the bright side 144..255; peaks between them are ignored.
  const int lower = HighestPeak(heights, marks, 0, 1, kBinsPerSide);
  const int upper = HighestPeak(heights, marks, kBins - 1, -1, kBinsPerSide);
  // Strong means at least two and a half times the mean height.
  const auto isStrong = [&](int peak) { return peak != kNoPeak && heights[peak] >= 5 * mean / 2; };
  if (!isStrong(lower) || !isStrong(upper)) return 100;
  // Peaks at 20 and 230 are 210 apart, which gives 165 percent.
  return SaturateCast<int>(std::max(static_cast<float>(upper - lower) / 127.5f, 1.0f) * 100 + 0.5f);
}

}  // namespace zeph
