/*
 * Finds the low and high value of a byte map after cutting a given share of samples off each end.
 * A histogram is sampled from the map, optionally through a mask and without its zero bin, and
 * RangeOf then walks it from both ends. A share of 500 per mille or more gives the median twice.
 */
#include "engine/image/percentile_range.h"

#include <numeric>

namespace zeph {
namespace {

using Histogram = std::array<uint32_t, 256>;

constexpr int kMedianPerMille = 500;
constexpr int kSmallestSubsampledSide = 16;

/// Counts every `stride`-th pixel in both directions for which counts(x, y) holds.
template <typename Counts>
Histogram SampleHistogram(ConstView<uint8_t> map, int stride, const Counts& counts) {
  Histogram histogram{};
  // A stride of 2 skips an incomplete last step: a height of 5 samples rows 0 and 2, and a side of
  // 1 yields no samples.
  for (int y = 0; y + stride <= map.height; y += stride) {
    const uint8_t* row = map.row(y);
    for (int x = 0; x + stride <= map.width; x += stride) histogram[row[x]] += counts(x, y);
  }
  return histogram;
}

Histogram PlainHistogram(ConstView<uint8_t> map, int stride) {
  return SampleHistogram(map, stride, [](int, int) { return true; });
}

Histogram MaskedHistogram(ConstView<uint8_t> map, ConstView<uint8_t> mask, int maskThreshold) {
  // The mask is read at the map's coordinates, so it must be at least as large.
  return SampleHistogram(map, 2, [=](int x, int y) { return mask.at(x, y) > maskThreshold; });
}

Histogram WithoutZeros(Histogram histogram) {
  histogram[0] = 0;
  return histogram;
}

/// How many bins from `bin` on hold no more than `cut` samples together; at most 255.
template <typename Iterator>
int BinsWithin(Iterator bin, int64_t cut) {
  int count = 0;
  // Bins of 5, 0 and 3 with a cut of 5 give 2. The limit of 255 keeps the walk inside the
  // histogram.
  for (int64_t sum = bin[0]; sum <= cut && count < 255;) sum += bin[++count];
  return count;
}

PercentileRange RangeOf(const Histogram& histogram, int perMille) {
  const int share = std::clamp(perMille, 0, kMedianPerMille);
  // Rounded to nearest: 250 samples at 10 per mille cut 3. Without samples the cut is 0 and both
  // walks run to their limit, giving 255 and 0, an inverted range.
  const int64_t cut = (std::accumulate(histogram.begin(), histogram.end(), int64_t{0}) * share + 500) / 1000;
  const int low = BinsWithin(histogram.begin(), cut);
  return {low, share == kMedianPerMille ? low : 255 - BinsWithin(histogram.rbegin(), cut)};
}

}  // namespace

PercentileRange ImageMat_HistPercentileRange(ConstView<uint8_t> map, int perMille) {
  return RangeOf(PlainHistogram(map, std::min(map.width, map.height) >= kSmallestSubsampledSide ? 2 : 1), perMille);
}

PercentileRange ImageMat_HistPercentileRangeNonZero(ConstView<uint8_t> map, int perMille) {
  // Zeros go before the cut is computed, so the share refers to the remaining samples.
  return RangeOf(WithoutZeros(PlainHistogram(map, 2)), perMille);
}

PercentileRange ImageMat_HistPercentileRangeMasked(ConstView<uint8_t> map, ConstView<uint8_t> mask, int perMille,
                                                   int maskThreshold) {
  return RangeOf(MaskedHistogram(map, mask, maskThreshold), perMille);
}

PercentileRange ImageMat_HistPercentileRangeMaskedNonZero(ConstView<uint8_t> map, ConstView<uint8_t> mask, int perMille,
                                                          int maskThreshold) {
  return RangeOf(WithoutZeros(MaskedHistogram(map, mask, maskThreshold)), perMille);
}

}  // namespace zeph
