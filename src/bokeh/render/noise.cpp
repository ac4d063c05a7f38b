/*
 * Puts texture into a rendered luma plane by adding the difference of two planes, gated by the
 * level map and the depth edges. Detail is the source minus its local mean; grain is a random
 * plane minus a neutral one. Grain is drawn row by row from tables that are filled once per
 * process, then filtered, shaped to the size of the destination and added. Settings are checked
 * first, and the allocations come before the destination is written.
 */
#include "bokeh/render/noise.h"

#include <cmath>

#include "base/random.h"
#include "engine/image/filters/median.h"
#include "engine/image/filters/two_tap.h"
#include "engine/image/pointwise.h"
#include "engine/image/smoothing.h"

namespace zeph {
namespace {

enum NoiseMode { kRestoreDetail = 1, kGrain = 2 };
enum GrainFilter { kMedianOfThree = 1, kMedianOfFive = 2, kGaussian = 3 };

// Grain is stored as an offset around this value: 131 adds 3 to a pixel and 125 takes 3 away.
constexpr uint8_t kNoGrain = 128;
// Three deviations at this strength reach 60, so grain values stay between 68 and 188 and fit a
// byte.
constexpr float kMaxGrainStrength = 20.0f;
constexpr int kShapingBands = 4;

constexpr uint32_t kValueDraws = 8192, kValueRange = 4096;
constexpr uint32_t kPresenceDraws = 32768, kPresenceRange = 32767;

/// The number of grain values that share out the normal distribution.
constexpr float kDistributionSize = 2250;

/// Uniform numbers, of which each row reads a stretch: for the value of a grain, and for whether there is one.
struct GrainDraws {
  std::array<int16_t, kValueDraws> values;
  std::array<int16_t, kPresenceDraws> presence;

  // Both tables come from one generator, so changing their order or sizes changes the grain of
  // every picture.
  GrainDraws() {
    RandomSource random;
    for (int16_t& draw : values) draw = static_cast<int16_t>(random.nextBelow(kValueRange));
    for (int16_t& draw : presence) draw = static_cast<int16_t>(random.nextBelow(kPresenceRange));
  }
};

const GrainDraws& Draws() {
  // Built on first use. The language makes this initialisation safe across threads, and afterwards
  // the bands just read it.
  static const GrainDraws draws;
  return draws;
}

/// The normal distribution function by its series, which would overflow far out in the tails.
float NormalCdf(float x) {
  x = Clamp(x, -9.0f, 9.0f);
  float term = x, sum = x;
  for (int power = 3; power <= 201; power += 2) {
    // The term becomes x to the `power`, divided by 1 * 3 * 5 and so on up to `power`.
    term = term * x * x / static_cast<float>(power);
    sum += term;
  }
  return 0.5f + 0.3989423f * std::exp(-x * x / 2) * sum;
}

/// The grain that each value draw stands for: normally distributed around kNoGrain, out to three deviations.
using GrainValues = std::array<uint8_t, kValueDraws>;

// `deviation` must be above 0, which AddGrain checks, since it is a divisor here.
GrainValues BuildGrainValues(float deviation) {
  // A deviation of 2 gives a reach of 6, so the grains run from -6 to 6.
  const auto reach = static_cast<int>(3 * deviation + 0.5f);
  Vector<uint8_t> sorted;
  sorted.reserve(kValueRange);
  for (int grain = -reach; grain <= reach; ++grain) {
    // Measuring both sides in the lower tail gives -g and +g the same share, so the grain does not
    // brighten or darken the picture on average.
    const auto below = static_cast<float>(-std::abs(grain));
    const float share = NormalCdf((below + 0.5f) / deviation) - NormalCdf((below - 0.5f) / deviation);
    sorted.insert(sorted.end(), SaturateCast<uint16_t>(share * kDistributionSize + 0.5f),
                  static_cast<uint8_t>(kNoGrain + grain));
  }
  const float scale = static_cast<float>(sorted.size()) / kValueRange;
  GrainValues values;
  for (size_t i = 0; i < values.size(); ++i) {
    // Spreads draws of 0 to 4095 over the sorted list. With 2250 entries, draw 4095 lands on index
    // 2249; the minimum stops rounding from stepping past the end.
    values[i] = sorted[std::min(static_cast<size_t>(scale * Draws().values[i] + 0.5f), sorted.size() - 1)];
  }
  return values;
}

/// Where a row starts in a table of draws: a multiply-with-carry generator, stirred by the picture.
class RowOffsets {
 public:
  // A state of 0 would stay 0 on every step, so a black first pixel gets another seed.
  explicit RowOffsets(uint8_t seed) : state_(seed != 0 ? seed : UINT32_MAX) {}

  uint32_t next(uint8_t pixel, uint32_t tableSize, uint32_t width) {
    // The low half is the current number and the high half the carry. Their combination cannot
    // overflow 64 bits.
    state_ = (state_ & UINT32_MAX) * kMultiplier + (state_ >> 32);
    // The pixel alters this draw but not the state, so one changed pixel does not shift the rows
    // after it unless it is the seed.
    const auto stirred = static_cast<uint32_t>(state_ + pixel);
    const uint32_t draw = stirred != 0 ? stirred * kMultiplier : kDrawForZero;
    // Equal sizes would make the divisor 0. For width 2000 and 8192 draws the start lies below
    // 6192, so the row does not wrap; a wider row wraps in the caller's modulo.
    return width == tableSize ? 0 : draw % (tableSize - width);
  }

 private:
  static constexpr uint32_t kMultiplier = 4164903690;
  static constexpr uint32_t kDrawForZero = 130063606;

  uint64_t state_;
};

/// Each band seeds its own generator, so the bands are part of the result. Rows longer than a table wrap around in it.
void Vozirev_GrainRows(ConstView<uint8_t> source, const GrainValues& values, float sparsity, View<uint8_t> grain,
                       RowRange rows) {
  // 1 when the grain has the size of the source and 2 when it has half, so row y reads the source
  // row that it will cover.
  const int scale = source.height / grain.height;
  // With sparsity 0.25 the threshold is 8192, and roughly three quarters of the pixels get grain.
  const auto threshold = static_cast<int>(sparsity * kPresenceRange + 0.5f);
  const auto width = static_cast<uint32_t>(grain.width);
  const auto& presence = Draws().presence;
  RowOffsets offsets(source.at(0, scale * rows.begin));
  for (int y = rows.begin; y < rows.end; ++y) {
    // The two calls advance one state, so their order is part of the result. They are stirred by
    // columns 0 and 1 of the row.
    const uint32_t valueStart = offsets.next(source.at(0, scale * y), kValueDraws, width);
    const uint32_t presenceStart = offsets.next(source.at(1, scale * y), kPresenceDraws, width);
    uint8_t* row = grain.row(y);
    for (uint32_t x = 0; x < width; ++x) {
      const uint8_t value = values[(valueStart + x) % kValueDraws];
      row[x] = presence[(presenceStart + x) % kPresenceDraws] > threshold ? value : kNoGrain;
    }
  }
}

Result FilterGrain(const VozirevContext& ctx, Plane<uint8_t>& grain) {
  const int filter = ctx.noise.grainFilter;
  // Any other setting leaves the grain unfiltered.
  if (filter < kMedianOfThree || filter > kGaussian) return POK;
  Plane<uint8_t> filtered;
  RETURN_IF_FAILED(filtered.allocate(grain.size(), ctx.memory()));
  if (filter == kMedianOfThree) Median_Filter3Tap(ctx.pool, grain, filtered);
  if (filter == kMedianOfFive) Median_FilterCross5(ctx.pool, grain, filtered);
  if (filter == kGaussian) RETURN_IF_FAILED(ImgPlane_GaussianBlur3x3U8(ctx.pool, grain, filtered));
  grain = std::move(filtered);
  return POK;
}

/// dst += a - b where that difference is within `limit`, and the picture is blurred or on a depth edge.
ZEPH_VECTORISED void AddWhereOpen(const uint8_t* a, const uint8_t* b, int limit, const uint8_t* levels,
                                  const uint8_t* edges, int openLevel, uint8_t* __restrict dst, int pairs) {
  for (int pair = 0; pair < pairs; ++pair) {
    // One level and one edge value cover two luma columns. The plain `|` avoids a branch, which
    // keeps the loop fit for vectors.
    const bool open = (edges[pair] != 0) | (levels[pair] >= openLevel);
    for (int i = 0; i < 2; ++i) {
      // With limit 10, source 140 over mean 132 adds 8, while 150 over 132 adds nothing. Large
      // differences are dropped, not clipped, so strong edges do not return as halos.
      const int x = 2 * pair + i, difference = a[x] - b[x];
      dst[x] = SaturateCast<uint8_t>(dst[x] + ((open & (std::abs(difference) <= limit)) ? difference : 0));
    }
  }
}

void AddDifference(const VozirevContext& ctx, ConstView<uint8_t> a, ConstView<uint8_t> b, int limit, bool everywhere,
                   View<uint8_t> dst) {
  // Level 0 opens every pixel. Otherwise the sharpest levels stay closed unless they lie on a
  // depth edge.
  const int openLevel = everywhere ? 0 : ctx.inFocusLevel <= 2 ? 1 : 2;
  RunBands(ctx.pool, dst.height, [&](RowRange rows) {
    for (int y = rows.begin; y < rows.end; ++y) {
      AddWhereOpen(a.row(y), b.row(y), limit, ctx.levelMap.row(y / 2), ctx.edgeMask.row(y / 2), openLevel, dst.row(y),
                   dst.width / 2);
    }
  });
}

Result RestoreDetail(const VozirevContext& ctx, ConstView<uint8_t> source, View<uint8_t> dst) {
  const VozirevNoiseParam& noise = ctx.noise;
  if (noise.detailThreshold < 1 || noise.detailRadius < 1) return POK;
  Plane<uint8_t> mean;
  RETURN_IF_FAILED(mean.allocate(dst.size(), ctx.memory()));
  RETURN_IF_FAILED(ImgPlane_BoxMeanU8(ctx.pool, source, mean, noise.detailRadius));
  AddDifference(ctx, source, mean, noise.detailThreshold, false, dst);
  return POK;
}

Result AddGrain(const VozirevContext& ctx, ConstView<uint8_t> source, View<uint8_t> dst) {
  const VozirevNoiseParam& noise = ctx.noise;
  // Written as a negated range so that NaN, which fails every comparison, is rejected too.
  if (!(noise.grainStrength > 0 && noise.grainStrength <= kMaxGrainStrength)) return POK;
  if (!(noise.grainSparsity >= 0 && noise.grainSparsity < 1)) return POK;
  const bool fine = ctx.i32ShineMode == kShineModeSource;
  Plane<uint8_t> grain, shaped;
  Buffer<uint8_t> neutral;
  // Half-size grain is enlarged by the shaping step below, which makes it coarser.
  RETURN_IF_FAILED(grain.allocate(fine ? dst.size() : Vozirev_HalfSize(dst.size()), ctx.memory()));
  RETURN_IF_FAILED(shaped.allocate(dst.size(), ctx.memory()));
  RETURN_IF_FAILED(neutral.allocate(dst.width, ctx.memory()));
  std::fill(neutral.begin(), neutral.end(), kNoGrain);

  const GrainValues values = BuildGrainValues(noise.grainStrength);
  RunBands(ctx.pool, grain.height,
           [&](RowRange rows) { Vozirev_GrainRows(source, values, noise.grainSparsity, grain, rows); });
  RETURN_IF_FAILED(FilterGrain(ctx, grain));
  const auto shape = fine ? TwoTapFilter_Q9 : TwoTapFilter_Q9Dual;
  RETURN_IF_FAILED(RunBands(
      ctx.pool, kShapingBands, dst.height, [&](RowRange rows) { return shape(grain, shaped, kNoGrain, rows); }, 2));
  // A stride of 0 makes one row of neutral values stand for a plane of any height.
  const ConstView<uint8_t> everyRowNeutral{neutral.data(), dst.width, dst.height, 0};
  AddDifference(ctx, shaped, everyRowNeutral, 255, noise.grainEverywhere, dst);
  return POK;
}

}  // namespace

Result Vozirev_ApplyNoise(const VozirevContext& ctx, ConstView<uint8_t> source, View<uint8_t> dst) {
  // Every allocation comes before the first write, so a failure leaves dst untouched.
  if (ctx.noise.mode == kRestoreDetail) return RestoreDetail(ctx, source, dst);
  // Building the grain table uses a growing container that can throw, and this turns the exception
  // into a result.
  if (ctx.noise.mode == kGrain) return CatchAsResult([&] { return AddGrain(ctx, source, dst); });
  return POK;
}

}  // namespace zeph
