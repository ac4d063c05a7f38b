/*
 * Turns blur levels into kernel numbers, fractions, mask numbers, in-focus ramps and flatness
 * flags. The table builders share LevelScale, which measures a level in steps above the in-focus
 * level, and they return an all-sharp or all-zero table when that scale has no blur. A two-layer
 * table can then be handed to Vozirev_LevelRampFromTables, which reads the ends of its ramp from
 * the kernel numbers. The plane functions work per pixel or per block and keep nothing between
 * calls.
 */
#include "bokeh/levels/level_tables.h"

#include <cmath>

#include "engine/image/pointwise.h"

namespace zeph {
namespace {

constexpr int kLevelCount = 256;
constexpr int kQ14One = 1 << 14;
constexpr int16_t kSharpIndex = -2;

/// How many steps each level lies above the in-focus level.
class LevelScale {
 public:
  // A step of 0 or less is stored as 0 steps per level, which blurs() reports as no blur, so
  // nothing is divided by it.
  LevelScale(BlurLevelRange levels, float step) : levels_(levels), stepsPerLevel_(step > 0 ? 1 / step : 0) {}

  bool blurs() const { return levels_.top > levels_.inFocus && stepsPerLevel_ > 0; }
  float position(int level) const {
    return stepsPerLevel_ * static_cast<float>(std::min(level, levels_.top) - levels_.inFocus);
  }

 private:
  BlurLevelRange levels_;
  float stepsPerLevel_;
};

int16_t KernelIndexAt(float position, int count) {
  return SaturateCast<int16_t>(std::min(std::floor(position), static_cast<float>(count)) - 1);
}

uint16_t FractionAt(float position) { return SaturateCast<uint16_t>((position - std::floor(position)) * kQ14One); }

KernelLevelTable SharpTable() {
  KernelLevelTable table{};
  table.index.fill(kSharpIndex);
  return table;
}

/// A span of 0 gives 255 everywhere.
void FallingRamp(TaskPool* pool, ConstView<uint8_t> src, View<uint8_t> dst, int low, int span) {
  // The division truncates: a span of 100 gives 163 * 255 = 41565 per level, so the ramp ends at
  // 255 - 254 = 1. A span of 0 makes both the slope and the clamped distance 0.
  const int slope = DivideOrZero(kQ14One, span) * 255;
  const auto ramp = [=](int level) { return 255 - ((kQ14One / 2 + slope * Clamp(level - low, 0, span)) >> 14); };
  Pointwise_Apply(pool, src.size(), dst, ramp, src);
}

/// The first level from `begin` on that has `index`, or `end`.
int FindLevel(const KernelIndexTable& table, int begin, int end, int index) {
  while (begin < end && table[begin] != index) ++begin;
  return begin;
}

ZEPH_VECTORISED void BlockFlagsRow(const uint8_t* __restrict levels, uint8_t* __restrict flags, int count) {
  for (int block = 0; block < count; ++block) {
    const uint8_t a = levels[4 * block], b = levels[4 * block + 1];
    const uint8_t c = levels[4 * block + 2], d = levels[4 * block + 3];
    const auto mean = static_cast<uint8_t>((a + b + c + d + 2) >> 2);
    const uint8_t above = std::max(std::max(a, b), std::max(c, d)) - mean;
    const uint8_t below = mean - std::min(std::min(a, b), std::min(c, d));
    // The bitwise or is below 2 only if both distances are 0 or 1. Levels 10, 10, 10, 13 have the
    // rounded mean 11 and distances 2 and 1, so the block gets 255.
    flags[block] = (above | below) < 2 ? 0 : 255;
  }
}

}  // namespace

KernelLevelTable Vozirev_BuildLevelTables(BlurLevelRange levels, int count, bool withFraction, float step) {
  KernelLevelTable table = SharpTable();
  const LevelScale scale(levels, step);
  if (!scale.blurs()) return table;
  for (int level = 0; level < kLevelCount; ++level) {
    table.index[level] = KernelIndexAt(scale.position(level), count);
    if (withFraction) table.fraction[level] = FractionAt(scale.position(level));
  }
  return table;
}

TwoLayerLevelTable Vozirev_BuildLevelTablesTP(BlurLevelRange levels, int count, bool withFraction, float stepA,
                                              float stepB) {
  TwoLayerLevelTable table{SharpTable().index, SharpTable()};
  const LevelScale scaleA(levels, stepA), scaleB(levels, stepB);
  if (!scaleA.blurs() || !scaleB.blurs()) return table;
  for (int level = 0; level < kLevelCount; ++level) {
    const float a = scaleA.position(level);
    // Only the form with fractions drops the carry below the in-focus level.
    const float carry = withFraction && a < 0 ? 0 : a - std::floor(a);
    // Layer A stores no fraction, so its remainder moves into layer B: a = 1.5 and a B position of
    // 0.75 give b = 1.25, which is kernel 0 with a fraction of 4096.
    const float b = scaleB.position(level) + carry;
    table.indexA[level] = KernelIndexAt(a, count);
    table.layerB.index[level] = KernelIndexAt(b, count);
    // A negative position keeps fraction 0; taken from its floor, -0.25 would give a sharp pixel
    // the fraction 0.75.
    if (withFraction && b >= 0) table.layerB.fraction[level] = FractionAt(b);
  }
  return table;
}

MaskLevelTable Vozirev_BuildMaskLevelTable(BlurLevelRange levels, int maxIndex, float step) {
  MaskLevelTable table{};
  const LevelScale scale(levels, step);
  if (!scale.blurs()) return table;
  for (int level = 0; level < kLevelCount; ++level) {
    const float position = scale.position(std::min(level, levels.top - 1));
    // Levels below the in-focus level have negative positions, which saturate to mask 0.
    table[level] = SaturateCast<uint16_t>(std::min(position, static_cast<float>(maxIndex)));
  }
  return table;
}

void Vozirev_LevelRampPool(TaskPool* pool, ConstView<uint8_t> src, View<uint8_t> dst, int low, int span) {
  FallingRamp(pool, src, dst, low, std::max(span, 1));
}

void Vozirev_LevelRampFromTables(TaskPool* pool, ConstView<uint8_t> src, View<uint8_t> dst,
                                 const TwoLayerLevelTable& table, int topLevel) {
  // At least 1, so that `end - 1` below stays a valid level and no span becomes negative.
  const int end = Clamp(topLevel, 1, kLevelCount);
  const int low = FindLevel(table.layerB.index, 0, end, -1);
  if (low == end) return FallingRamp(pool, src, dst, 0, end - 1);
  // The search starts at `low` and gives `end - 1` when no level has disc 0. This calls
  // FallingRamp directly because Vozirev_LevelRampPool would raise a span of 0 to 1. With ends 20
  // and 30, level 25 gives 128.
  FallingRamp(pool, src, dst, low, FindLevel(table.indexA, low, end - 1, 0) - low);
}

void Vozirev_BuildBlockFlags(TaskPool* pool, ConstView<uint8_t> levels, View<uint8_t> flags) {
  RunBands(pool, levels.height, [&](RowRange rows) {
    for (int y = rows.begin; y < rows.end; ++y) BlockFlagsRow(levels.row(y), flags.row(y), levels.width / 4);
  });
}

}  // namespace zeph
