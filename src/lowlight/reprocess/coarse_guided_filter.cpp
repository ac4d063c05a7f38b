/*
 * Denoises luma through a guided filter on the coarser of two wavelet levels. The filter measures
 * means, variance and covariance in windows at half the level's size, fits a line from guide to
 * level in each, averages the slopes and offsets, and applies them at the level's full size. All
 * planes hold fixed-point integers; products are formed in 64 bits. The box mean and the noise
 * estimate are also usable on their own.
 */
#include "lowlight/reprocess/coarse_guided_filter.h"

#include <cmath>

#include "base/bands.h"
#include "base/box_sum.h"
#include "base/vectorised.h"
#include "lowlight/common/scale.h"
#include "lowlight/common/wavelet.h"

namespace zeph {
namespace {

constexpr int kLevelBits = 12;     // of a level's values below one step of luma
// The brightest guide value, 255 << 12, becomes 1020, and its square 1040400 leaves room for
// window sums in 32 bits. Unshifted, the square would need about 40 bits.
constexpr int kProductShift = 10;  // drops enough of them for products to fit
constexpr int kSlopeBits = 20;
constexpr float kMaxSlope = 10;
constexpr int kNoiseBinWidth = 4;
constexpr int kNoisePercentile = 15;

using Values = Plane<int32_t>;

// The sums are modulo 2^32, and reading them as signed restores negative ones: -3 + 1 is summed as
// 4294967294 and read as -2. This holds as long as the true sum fits in 32 signed bits.
ZEPH_VECTORISED void ScaleSums(const uint32_t* sums, float scale, int32_t* __restrict means, int width) {
  for (int x = 0; x < width; ++x)
    means[x] = SaturateCast<int32_t>(scale * static_cast<float>(static_cast<int32_t>(sums[x])));
}

/// dst = formula(sources...), which is computed in 64 bits and cut to 32. `dst` may be a source.
template <typename Formula, typename... Sources>
void Combine(View<int32_t> dst, const Formula& formula, const Sources&... sources) {
  for (int y = 0; y < dst.height; ++y) {
    for (int x = 0; x < dst.width; ++x) dst.at(x, y) = static_cast<int32_t>(formula(int64_t{sources.at(x, y)}...));
  }
}

/// The window statistics, at half the level's size.
struct Statistics {
  Values guideMean, levelMean;
  Values variance, covariance;  ///< of values shifted by kProductShift
};

Result Measure(MemMgr* memory, TaskPool* pool, ConstView<int32_t> guide, ConstView<int32_t> level, int radius,
               Statistics& stats) {
  Values smallGuide, smallLevel, shiftedGuideMean, shiftedLevelMean, terms;
  for (Values* plane : {&smallGuide, &smallLevel, &shiftedGuideMean, &shiftedLevelMean, &terms, &stats.guideMean,
                        &stats.levelMean, &stats.variance, &stats.covariance}) {
    RETURN_IF_FAILED(plane->allocate({level.width / 2, level.height / 2}, memory));
  }
  const auto mean = [&](const Values& src, const Values& dst) {
    return LowLight_BoxMeanI32(memory, pool, src, dst, radius);
  };
  const auto shrink = [&](ConstView<int32_t> src, const Values& small, const Values& fullMean,
                          const Values& shiftedMean) -> Result {
    RETURN_IF_FAILED(LowLight_ResizePow2I32(pool, src, small, 1, 0));
    // The mean at full precision is taken first, since the next step shifts `small` in place. The
    // offsets use this mean, the covariances the shifted one.
    RETURN_IF_FAILED(mean(small, fullMean));
    Combine(
        small, [](int64_t value) { return value >> kProductShift; }, small);
    return mean(small, shiftedMean);
  };
  // Computes mean(guide * other) - mean(guide) * mean(other), with `dst` holding the first term in
  // between. For the pair 2, 4 with itself that is 10 - 9 = 1. `terms` is overwritten by each
  // call.
  const auto covarianceWithGuide = [&](const Values& other, const Values& otherMean, const Values& dst) -> Result {
    Combine(terms, std::multiplies(), smallGuide, other);
    RETURN_IF_FAILED(mean(terms, dst));
    Combine(
        dst, [](int64_t products, int64_t a, int64_t b) { return products - a * b; }, dst, shiftedGuideMean, otherMean);
    return POK;
  };
  RETURN_IF_FAILED(shrink(guide, smallGuide, stats.guideMean, shiftedGuideMean));
  RETURN_IF_FAILED(shrink(level, smallLevel, stats.levelMean, shiftedLevelMean));
  // The variance is the guide's covariance with itself. Both calls need the shifted planes and
  // means that the shrink steps above leave behind.
  RETURN_IF_FAILED(covarianceWithGuide(smallGuide, shiftedGuideMean, stats.variance));
  return covarianceWithGuide(smallLevel, shiftedLevelMean, stats.covariance);
}

/// 0 / 0 does occur, in flat areas without regularisation, and gives 0.
int32_t Slope(float covariance, float variance) {
  // Limits the slope from above by raising the variance: covariance 300 over variance 20 would be
  // 15, so the variance becomes 30 and the slope 10. A positive covariance over zero variance
  // gives 10 as well.
  if (covariance > kMaxSlope * variance) variance = static_cast<float>(covariance * 0.1);
  return SaturateCast<int32_t>(covariance / variance * (1 << kSlopeBits));
}

/// The window mean of a half-size plane, at full size.
Result MeanEnlarged(MemMgr* memory, TaskPool* pool, ConstView<int32_t> src, int radius, Size size, Values& enlarged) {
  Values mean;
  RETURN_IF_FAILED(mean.allocate(src.size(), memory));
  RETURN_IF_FAILED(enlarged.allocate(size, memory));
  RETURN_IF_FAILED(LowLight_BoxMeanI32(memory, pool, src, mean, radius));
  return LowLight_ResizePow2I32(pool, mean, enlarged, 0, 1);
}

}  // namespace

// `dst` must not be `src`, because windows reach into rows that have already been written or
// belong to other bands.
Result LowLight_BoxMeanI32(MemMgr* memory, TaskPool* pool, ConstView<int32_t> src, View<int32_t> dst, int radius) {
  if (src.empty()) return POK;
  std::array<BoxSum<uint32_t>, kDefaultBands> boxes;
  // One running sum per band, so that the tasks share no state.
  for (auto& box : boxes) RETURN_IF_FAILED(box.allocate(src.width, radius, memory));
  const auto side = static_cast<float>(2 * radius + 1);
  const auto rowAt = [&](int y) { return src.as<uint32_t>().row(y); };
  return RunTasks(pool, kDefaultBands, [&](int band) {
    const RowRange rows = BandRows(src.height, kDefaultBands, band);
    for (int y = rows.begin; y < rows.end; ++y) {
      // The flag marks the band's first row, where no earlier row of the band has prepared the
      // sums. Radius 2 gives a scale of 1 / 25.
      ScaleSums(BoxSum_Advance(boxes[band], y, y == rows.begin, src.height, rowAt), 1 / (side * side), dst.row(y),
                src.width);
    }
  });
}

Result LowLight_NoiseFromCovariance(MemMgr* memory, std::span<const int32_t> values, int64_t& noise) {
  noise = 0;
  if (values.empty()) return POK;
  Buffer<int32_t> bins;
  RETURN_IF_FAILED(bins.allocate(values.size(), memory));
  // Magnitudes are rounded to bins of width 4: -10 gives 2.5 + 0.5 = 3, which counts as 12. The
  // conversion to float comes before the absolute value, so the lowest integer does not overflow.
  std::transform(values.begin(), values.end(), bins.begin(), [](int32_t value) {
    return static_cast<int32_t>(double{std::abs(static_cast<float>(value))} / kNoiseBinWidth + 0.5);
  });
  // For 200 values this is index 30. Being that low in the order, the estimate is not moved by a
  // few large covariances, and the index stays inside the buffer for any size above zero.
  int32_t* percentile = bins.begin() + kNoisePercentile * bins.size() / 100;
  std::nth_element(bins.begin(), percentile, bins.end());
  noise = int64_t{kNoiseBinWidth} * *percentile;
  return POK;
}

Result LowLight_CoarseGuidedFilter(MemMgr* memory, TaskPool* pool, ConstView<uint8_t> guide, View<int32_t> level,
                                   int window, float strength) {
  // A side below 2 would leave the half-size statistics empty.
  if (!SameSize(guide, level) || level.width < 2 || level.height < 2 || window < 0) return PERR_INVALID_ARG;
  const int radius = window / 2;
  Values scaledGuide;
  RETURN_IF_FAILED(scaledGuide.allocate(level.size(), memory));
  Combine(
      scaledGuide, [](int64_t luma) { return luma << kLevelBits; }, guide);

  Statistics stats;
  RETURN_IF_FAILED(Measure(memory, pool, scaledGuide, level, radius, stats));
  float eps = strength;
  // A negative strength asks for a measured one, twice the noise estimate. This must happen before
  // the covariances are overwritten by the slopes below. They are read as one run of values, which
  // needs rows without padding.
  if (strength < 0) {
    int64_t noise = 0;
    const size_t count = size_t{1} * stats.covariance.width * stats.covariance.height;
    RETURN_IF_FAILED(LowLight_NoiseFromCovariance(memory, {stats.covariance.data, count}, noise));
    eps = static_cast<float>(2 * noise);
  }

  // In each window, level = slope * guide + offset.
  const Values &slopes = stats.covariance, &offsets = stats.levelMean;
  Combine(
      slopes,
      [eps](int64_t covariance, int64_t variance) {
        return Slope(static_cast<float>(covariance), eps + static_cast<float>(variance));
      },
      stats.covariance, stats.variance);
  // The slopes must be ready, and each offset replaces the level mean it comes from. A slope of
  // 0.5 with guide mean 409600 and level mean 300000 gives 300000 - 204800 = 95200.
  Combine(
      offsets, [](int64_t mean, int64_t slope, int64_t luma) { return mean - ((slope * luma) >> kSlopeBits); },
      stats.levelMean, slopes, stats.guideMean);

  Values meanSlopes, meanOffsets;
  RETURN_IF_FAILED(MeanEnlarged(memory, pool, slopes, radius, level.size(), meanSlopes));
  RETURN_IF_FAILED(MeanEnlarged(memory, pool, offsets, radius, level.size(), meanOffsets));
  // The guide enters here at full size, so its edges carry over even though the coefficients were
  // measured at half size.
  Combine(
      level, [](int64_t offset, int64_t slope, int64_t luma) { return offset + ((slope * luma) >> kSlopeBits); },
      meanOffsets, meanSlopes, scaledGuide);
  return POK;
}

Result LowLight_LumaPyramidDenoise(MemMgr* memory, TaskPool* pool, ConstView<uint8_t> guide, View<uint8_t> luma,
                                   int intensity) {
  constexpr int kWindow = 5, kStrengthPerStep = 7, kMaxIntensity = 20;
  // Intensity 5 gives strength 35, and 20 or more gives 140. Below zero it becomes -7, which makes
  // the filter measure the noise itself; 0 means no regularisation.
  const auto strength = static_cast<float>(kStrengthPerStep * Clamp(intensity, -1, kMaxIntensity));

  Values half, quarter, filtered;
  RETURN_IF_FAILED(half.allocate({luma.width / 2, luma.height / 2}, memory));
  RETURN_IF_FAILED(quarter.allocate({luma.width / 4, luma.height / 4}, memory));
  RETURN_IF_FAILED(filtered.allocate(quarter.size(), memory));
  const std::array<View<int32_t>, kLumaPyramidLevels> levels{half, quarter};
  RETURN_IF_FAILED(LowLight_D4Decompose(memory, pool, luma, levels));

  // The filter works in place, and the difference below still needs the unfiltered level. The
  // guide must have the size of this level, or the filter returns PERR_INVALID_ARG.
  View_Copy(quarter, filtered);
  RETURN_IF_FAILED(LowLight_CoarseGuidedFilter(memory, pool, guide, filtered, kWindow, strength));
  // Leaves in the level what the filter took out: 5000 filtered to 4800 becomes 200.
  // Reconstruction starts from this difference, not from the filtered values.
  Combine(quarter, std::minus(), quarter, filtered);
  return LowLight_D4Reconstruct(memory, pool, levels, luma);
}

}  // namespace zeph
