/*
 * Counts a sampled luma histogram and reduces it to one typical level and to a scene class. A
 * measuring call takes the median and, when over half of the samples lie close to it, replaces it
 * with a two-ended Otsu threshold; it stores both decisions in the context. A reusing call refills
 * the histogram but follows the stored mode, so what it returns depends on the last measuring
 * call.
 */
#include "lowlight/common/statistics.h"

#include <numeric>

#include "lowlight/common/images.h"

namespace zeph {
namespace {

constexpr int kLevels = 256;
using Probabilities = std::array<float, kLevels>;

/// The samples of the levels `first` to `last`, as far as those exist.
int64_t CountLevels(const LowLightHistogram& histogram, int first, int last) {
  return std::accumulate(histogram.begin() + std::max(first, 0), histogram.begin() + std::min(last + 1, kLevels),
                         int64_t{0});
}

/// The power of two between samples.
int SamplingShift(Size size) {
  int longerSide = std::max(size.width, size.height);
  if (longerSide <= 512) return 0;
  int shift = 1;
  // Stops at 1025, whose half is 512. A side of 1920 is halved once to 960 and gives shift 2, so
  // 480 samples.
  for (; longerSide > 1025; longerSide >>= 1) ++shift;
  return shift;
}

void CountLuma(const PlaneImage& image, int shift, LowLightHistogram& histogram) {
  const ConstView<uint8_t> plane = PlaneImage_Plane(image, 0);
  const int step = (LowLight_IsPackedFormat(image.u32Format) ? 2 : 1) << shift;
  const int offset = image.u32Format == PIXEL_YUYV_ALT ? 1 : 0;
  for (int y = 0; y < image.i32Height >> shift; ++y) {
    const uint8_t* luma = plane.row(y << shift) + offset;
    for (int x = 0; x < image.i32Width >> shift; ++x) ++histogram[luma[x * step]];
  }
}

int Median(const LowLightHistogram& histogram, int64_t sampleCount) {
  int64_t remaining = sampleCount / 2;
  for (int level = 0; level < kLevels; ++level) {
    const auto count = static_cast<int64_t>(histogram[level]);
    remaining -= count;
    // When the middle sample falls into the first half of this level's count, the level before is
    // returned. Of 100 samples, 40 at level 10 and 40 at level 11 leave -30 here; 20 < 30, so the
    // result is 10.
    if (remaining < 1) return count / 2 < -remaining ? std::max(level - 1, 0) : level;
  }
  // Reached when the histogram holds less than half of `sampleCount`, as it does when the format
  // was not counted.
  return kLevels - 1;
}

enum class Direction { kUpward, kDownward };

struct Split {
  int level;
  double share;  ///< of the samples from the starting end up to and including `level`
};

Split SearchOtsu(const Probabilities& probability, Direction direction) {
  constexpr double kLeastShare = 0.001, kGreatestShare = 0.999;
  double mean = 0;
  for (int level = 0; level < kLevels; ++level) mean += level * double{probability[level]};

  const auto levelAt = [&](int step) { return direction == Direction::kUpward ? step : kLevels - 1 - step; };
  Split best{levelAt(0), 0};
  double share = 0, moment = 0, bestVariance = 0;
  for (int step = 0; step < kLevels; ++step) {
    const int level = levelAt(step);
    share += probability[level];
    moment += level * double{probability[level]};
    // Shares near 0 and 1 are left out, because the divisor below goes to 0 there. If no split
    // remains, the result is the starting end with share 0.
    if (share > kGreatestShare) break;
    if (share < kLeastShare) continue;
    const double separation = mean * share - moment;
    const double variance = separation * separation / (share * (1 - share));
    // Strictly greater, so the first of equal splits wins. With half of the samples at 50 and half
    // at 150, all cuts between them are equal: the upward search finds 50, the downward one 150,
    // and the mean of both is 100.
    if (variance > bestVariance) {
      bestVariance = variance;
      best = {level, share};
    }
  }
  return best;
}

/// Drops all levels outside `first` to `last` and scales the rest to a sum of 1.
void KeepLevels(Probabilities& probability, int first, int last) {
  const float sum = std::accumulate(probability.begin() + first, probability.begin() + last + 1, 0.0f);
  for (int level = 0; level < kLevels; ++level) {
    probability[level] = level >= first && level <= last && sum > 0 ? probability[level] / sum : 0;
  }
}

}  // namespace

int LowLight_LumaHistogram(LowLightContext& context, const PlaneImage& image, LowLightHistogramMode mode) {
  using Mode = LowLightThresholdMode;
  constexpr int kConcentrationRadius = 5;  // levels
  LowLightHistogram& histogram = context.histogram;
  histogram.fill(0);
  if (!image.pPlane[0]) return 0;

  const int shift = SamplingShift(PlaneImage_Size(image));
  if (LowLight_IsFrameFormat(image.u32Format)) CountLuma(image, shift, histogram);
  const int64_t sampleCount = int64_t{image.i32Width >> shift} * (image.i32Height >> shift);
  const int median = Median(histogram, sampleCount);

  if (mode == LowLightHistogramMode::kReuse) {
    if (context.thresholdMode == Mode::kNone) return median;
    // Passing the mode as the earlier one too keeps a stored kAutomatic from choosing a part
    // again.
    return LowLight_MultiOtsuLevel(histogram, sampleCount, context.thresholdMode, context.thresholdMode).level;
  }
  context.concentrated =
      CountLevels(histogram, median - kConcentrationRadius, median + kConcentrationRadius) > sampleCount / 2;
  // Reset before the early return, so that a later reuse after a spread histogram returns the
  // median.
  context.thresholdMode = Mode::kNone;
  if (!context.concentrated) return median;
  const LowLightThreshold threshold = LowLight_MultiOtsuLevel(histogram, sampleCount, Mode::kAutomatic);
  context.thresholdMode = threshold.mode;
  return threshold.level;
}

LowLightThreshold LowLight_MultiOtsuLevel(const LowLightHistogram& histogram, int64_t sampleCount,
                                          LowLightThresholdMode mode, LowLightThresholdMode earlierMode) {
  using Mode = LowLightThresholdMode;
  constexpr double kMajorShare = 0.85, kMinorShare = 0.15;
  if (sampleCount < 1) return {.mode = mode};
  Probabilities probability;
  for (int level = 0; level < kLevels; ++level) {
    probability[level] = static_cast<float>(histogram[level]) / static_cast<float>(sampleCount);
  }

  const Split first = SearchOtsu(probability, Direction::kUpward);
  if (mode == Mode::kAutomatic && earlierMode == Mode::kNone) {
    if (first.share > kMajorShare) mode = Mode::kLowerPart;
    if (first.share < kMinorShare) mode = Mode::kUpperPart;
  }
  if (mode == Mode::kLowerPart) KeepLevels(probability, 0, first.level);
  if (mode == Mode::kUpperPart) KeepLevels(probability, first.level + 1, kLevels - 1);

  const int level =
      (SearchOtsu(probability, Direction::kUpward).level + SearchOtsu(probability, Direction::kDownward).level) / 2;
  // Taken from the unchanged histogram, so it is a share of all samples even if only a part was
  // searched.
  return {level, (CountLevels(histogram, 0, level) << 10) / sampleCount, mode};
}

LowLightSceneClass LowLight_SceneClass(const LowLightHistogram& histogram) {
  constexpr int kDarkBelow = 35, kDimBelow = 60;
  const uint64_t total = CountLevels(histogram, 0, kLevels - 1);
  uint64_t sum = 0;
  for (int level = 0; level < kLevels; ++level) sum += level * histogram[level];
  // Rounded to nearest: a sum of 345 over 10 samples gives 35, which is kDim and not kDark.
  const uint64_t mean = DivideOrZero(sum + total / 2, total);
  if (mean < kDarkBelow) return LowLightSceneClass::kDark;
  return mean < kDimBelow ? LowLightSceneClass::kDim : LowLightSceneClass::kNormal;
}

}  // namespace zeph
