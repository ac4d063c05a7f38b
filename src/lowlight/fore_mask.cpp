/*
 * Turns a depth image into a two-level mask of the subject, or decides that there is no subject
 * worth keeping. The levels are counted once, and that histogram serves two steps: the spread
 * test, which turns away nearly flat images before memory is taken, and the search for the
 * threshold. The thresholded copy stays in a local image until the subject test has passed, so the
 * context holds a finished mask or none.
 */
#include "lowlight/fore_mask.h"

#include <numeric>

#include "engine/image/mat_views.h"
#include "engine/image/pointwise.h"
#include "lowlight/enhancer.h"

namespace zeph {
namespace {

constexpr double kTailShare = 0.01;    // of the pixels at each end, which do not count toward the spread
constexpr int kLeastSpread = 10;       // in levels
constexpr int kGridCells = 3;          // along each side
constexpr double kSubjectShare = 0.3;  // of some cell
constexpr uint8_t kForeground = 255;

LowLightHistogram CountLevels(ConstView<uint8_t> plane) {
  LowLightHistogram histogram{};
  for (int y = 0; y < plane.height; ++y) {
    for (const uint8_t level : std::span(plane.row(y), plane.width)) ++histogram[level];
  }
  return histogram;
}

uint64_t Total(const LowLightHistogram& histogram) {
  return std::accumulate(histogram.begin(), histogram.end(), uint64_t{0});
}

/// Of a histogram that is not empty.
int Spread(const LowLightHistogram& histogram) {
  // With 10000 pixels the tail is 100, so `low` stops at the level of the 101st darkest pixel and
  // `high` at that of the 101st brightest. The tail is smaller than the total, which is what ends
  // both loops inside the array.
  const auto tail = static_cast<uint64_t>(static_cast<double>(Total(histogram)) * kTailShare);
  int low = 0, high = 255;
  for (uint64_t count = histogram[low]; count <= tail;) count += histogram[++low];
  for (uint64_t count = histogram[high]; count <= tail;) count += histogram[--high];
  return high - low;
}

bool HasSubject(ConstView<uint8_t> mask) {
  const Size cell{DivideRoundingUp(mask.width, kGridCells), DivideRoundingUp(mask.height, kGridCells)};
  for (int top = 0; top < mask.height; top += cell.height) {
    for (int left = 0; left < mask.width; left += cell.width) {
      const ConstView<uint8_t> pixels =
          mask.crop(Rect_Clip({left, top, left + cell.width, top + cell.height}, mask.size()));
      int64_t count = 0;
      for (int y = 0; y < pixels.height; ++y)
        count += std::count(pixels.row(y), pixels.row(y) + pixels.width, kForeground);
      // Cells at the right and bottom may be clipped, but are held to the area of a full one. For
      // 100 x 100 pixels the cells are 34 wide and the last 32, and each needs more than 346.8
      // foreground pixels.
      if (static_cast<double>(count) > kSubjectShare * cell.width * cell.height) return true;
    }
  }
  return false;
}

/// The levels on one side of a threshold.
struct LevelClass {
  float share = 0;
  float moment = 0;

  double variance(float overallMean) const {
    // The small term keeps an empty class from dividing by zero; its share of 0 then makes its
    // variance 0.
    const double offset = moment / (share + 1e-7) - overallMean;
    return offset * offset * share;
  }
};

}  // namespace

int LowLight_OtsuThreshold(const LowLightHistogram& histogram) {
  // Infinite for an empty histogram. The variances are then NaN, fail the comparison below, and
  // leave the result at 0.
  const float scale = 1 / static_cast<float>(Total(histogram));
  int best = 0;
  float bestVariance = 0;
  for (int threshold = 0; threshold <= 255; ++threshold) {
    LevelClass lower, upper;
    for (int level = 0; level <= 255; ++level) {
      LevelClass& side = level <= threshold ? lower : upper;
      const float share = static_cast<float>(histogram[level]) * scale;
      side.share += share;
      side.moment += static_cast<float>(level) * share;
    }
    const float mean = lower.moment + upper.moment;
    const auto variance = static_cast<float>(lower.variance(mean) + upper.variance(mean));
    // Strict, so the lowest of equal thresholds wins: with half the pixels at 10 and half at 200,
    // thresholds 10 to 199 give the same variance, and 10 is returned.
    if (variance > bestVariance) {
      best = threshold;
      bestVariance = variance;
    }
  }
  return best;
}

Result BASE_VNS_SetForeMaskImg(LowLightContext* context, const PlaneImage* mask) {
  if (!context) return PERR_INVALID_ARG;
  // Comes before the checks of `mask`, so that a rejected call leaves no earlier mask behind.
  LowLight_ReleaseForeMask(*context);
  if (!mask) return PERR_INVALID_ARG;
  if (mask->u32Format != PIXEL_GRAY) return PERR_UNSUPPORTED;
  if (!PlaneImage_IsValid(*mask)) return PERR_INVALID_ARG;

  const ConstView<uint8_t> depth = PlaneImage_Plane(*mask, 0);
  const LowLightHistogram histogram = CountLevels(depth);
  if (Spread(histogram) < kLeastSpread) return POK;

  OwnedImage stored;
  // Sized with the pitch of the source, which `subject` shares. The product is formed in size_t
  // because pitch times height may not fit an int.
  RETURN_IF_FAILED(stored.block.allocate(size_t{1} * depth.pitch * depth.height, context->memory));
  const View<uint8_t> subject{stored.block.data(), depth.width, depth.height, depth.pitch};
  PlaneImage_InitGray(stored, subject);
  // Strictly below, on purpose, although the threshold itself belongs to the lower class.
  const int threshold = LowLight_OtsuThreshold(histogram);
  Pointwise_Apply(
      nullptr, depth.size(), subject, [threshold](int level) { return level < threshold ? kForeground : 0; }, depth);
  if (HasSubject(subject)) context->foreMask = std::move(stored);
  return POK;
}

}  // namespace zeph
