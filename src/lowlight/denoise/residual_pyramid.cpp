/*
 * Denoises one chunk of rows by way of a pyramid of half-size copies. LowLight_DenoiseChunk builds
 * the pyramid, then goes from the coarsest level to the finest: it copies the level to a work
 * plane, adds the residual of the coarser level to the copy, filters it, and overwrites the level
 * with its own residual. The residual of the finest level is added to the image last, when nothing
 * reads the image any more. Levels and work plane share one scratch block, so
 * LowLight_DenoiseScratchSize must follow any change to their layout.
 */
#include "lowlight/denoise/residual_pyramid.h"

#include <cstdlib>

#include "base/border.h"
#include "base/convert/channel_rows.h"
#include "base/numeric.h"
#include "base/vectorised.h"
#include "lowlight/denoise/reciprocals.h"

namespace zeph {
namespace {

// Keeps the total of a window at 255 or more, even when no neighbour counts. With eight neighbours
// of at most 255 it reaches 2295, within the 2305 entries of kWeightReciprocals.
constexpr uint32_t kCentreWeight = 255;

// Rounds up so that each even position has a reduced sample: a length of 5 gives 3, for positions
// 0, 2 and 4.
constexpr Size HalfOf(Size size) { return {(size.width + 1) / 2, (size.height + 1) / 2}; }

/// The outer taps of a reduced position. At the ends both fall on the inner neighbour, which makes the weights 1, 1.
std::array<int, 2> OuterTaps(int position, int length) {
  // Position 0 would need sample -1, which reflects to 1. Position 2 of length 6 takes sample 3
  // twice, as sample 5 is left out.
  const int before = Border_Reflect101(2 * position - 1, length);
  return {before, 2 * position + 2 < length ? 2 * position + 1 : before};
}

// The column sums weigh 4 and the row sums 4 again, hence the division by 16. The largest value,
// 16 * 255 + 8 = 4088, fits the 16 bits. Only the two end positions need OuterTaps, so the long
// loop stays free of edge tests.
ZEPH_VECTORISED void HalveRow(const uint8_t* above, const uint8_t* centre, const uint8_t* below, int srcWidth,
                              uint8_t* __restrict out, int width) {
  const auto column = [&](int x) { return above[x] + 2 * centre[x] + below[x]; };
  const auto mean = [&](int left, int x, int right) -> uint8_t {
    return static_cast<uint16_t>(column(left) + 2 * column(x) + column(right) + 8) >> 4;
  };
  for (int x = 1; x < width - 1; ++x) out[x] = mean(2 * x - 1, 2 * x, 2 * x + 1);
  for (const int x : {0, width - 1}) {
    const auto [left, right] = OuterTaps(x, srcWidth);
    out[x] = mean(left, 2 * x, right);
  }
}

/// Corrects a row that lies halfway between two residual rows, which may be the same. shiftOf(pair) is the damping.
template <typename Shift>
ZEPH_VECTORISED void AddResidualRow(const int8_t* upper, const int8_t* lower, uint8_t* __restrict row, int width,
                                    Shift shiftOf) {
  // The sum of two rows is twice the residual, so even pixels divide by 2 and odd ones, which add
  // two such sums, by 4. Sums of 11 and 3 correct the even pixel by (11 + 1) >> 1 = 6 and the odd
  // one by (11 + 3 + 2) >> 2 = 4, before damping.
  const auto column = [&](int pair) { return static_cast<int16_t>(upper[pair] + lower[pair]); };
  const auto add = [&](int x, int correction) {
    row[x] = static_cast<uint8_t>(Clamp(static_cast<int16_t>(row[x] + correction), 0, 255));
  };
  // The last pair stands apart because no residual follows it. In a width of 6, pixel 4 is
  // corrected and copied to 5; in a width of 5, the copy falls on pixel 4 itself.
  const int lastPair = (width - 1) / 2;
  for (int pair = 0; pair < lastPair; ++pair) {
    add(2 * pair, (column(pair) + 1) >> 1 >> shiftOf(pair));
    add(2 * pair + 1, (column(pair) + column(pair + 1) + 2) >> 2 >> shiftOf(pair));
  }
  add(2 * lastPair, (column(lastPair) + 1) >> 1 >> shiftOf(lastPair));
  row[width - 1] = row[2 * lastPair];
}

/// The rows above, at and below the one being filtered.
using RowWindow = std::array<const uint8_t*, 3>;

// The flags tell which side columns exist and are settled at compile time. `rows` must not share
// memory with `level`, which still holds the unfiltered pixels and receives the residuals.
template <bool kHasLeft, bool kHasRight>
void FilterColumns(RowWindow rows, uint8_t* __restrict level, RowRange columns, const RangeWeightTable& weights) {
  for (int x = columns.begin; x < columns.end; ++x) {
    const int centre = rows[1][x];
    uint32_t sum = kCentreWeight * centre, total = kCentreWeight;
    const auto add = [&](int value) {
      const uint32_t weight = weights[std::abs(value - centre)];
      sum += weight * value;
      total += weight;
    };
    add(rows[0][x]);
    add(rows[2][x]);
    for (const uint8_t* row : rows) {
      if (kHasLeft) add(row[x - 1]);
      if (kHasRight) add(row[x + 1]);
    }
    // The product cannot overflow 32 bits: it is at most about 255.5 * 2^20, whatever the total.
    const auto mean = static_cast<int>(((sum + total / 2) * kWeightReciprocals[total]) >> kWeightReciprocalBits);
    // The signed residual is kept in the unsigned plane: a mean of 98 for a pixel of 100 gives -2,
    // stored as 254. Differences beyond -128..127 are cut off.
    level[x] = static_cast<uint8_t>(SaturateCast<int8_t>(mean - level[x]));
  }
}

void LowLight_RangeFilterRow(RowWindow rows, uint8_t* level, int width, RowRange inner,
                             const DenoiseLevelWeights& weights) {
  // A single column has neither side neighbour, and the limits 1 and width - 1 below would cross.
  if (width == 1) return FilterColumns<false, false>(rows, level, {0, 1}, weights.border);
  // The limits keep the first and last column out of the inner stretch. An empty `inner` makes
  // begin and end both 1, so that the whole row takes the border weights.
  const int begin = Clamp(inner.begin, 1, width - 1), end = Clamp(inner.end, begin, width - 1);
  FilterColumns<false, true>(rows, level, {0, 1}, weights.border);
  FilterColumns<true, true>(rows, level, {1, begin}, weights.border);
  FilterColumns<true, true>(rows, level, {begin, end}, weights.inner);
  FilterColumns<true, true>(rows, level, {end, width - 1}, weights.border);
  FilterColumns<true, false>(rows, level, {width - 1, width}, weights.border);
}

// `y` counts from the top of the upper margin. `above` starts at that same row, but `below` starts
// at rows.end.
const uint8_t* InputRow(const DenoiseChunk& chunk, int y) {
  if (y < chunk.rows.begin) return chunk.above.row(y);
  return y < chunk.rows.end ? chunk.pixels.row(y) : chunk.below.row(y - chunk.rows.end);
}

/// Index 0 is the half-size level.
using Pyramid = std::array<View<uint8_t>, kDenoiseMaxLevels>;

// The levels lie one behind the other in `scratch`, finest first. Each is made from the one
// before, so this must be finished before residuals replace the pixels.
Pyramid LowLight_BuildPyramid(const DenoiseChunk& chunk, int levels, uint8_t* scratch) {
  Pyramid pyramid;
  Size size = chunk.pixels.size();
  for (int level = 0; level < levels; ++level) {
    size = HalfOf(size);
    pyramid[level] = PackedView(scratch, size.width, size.height);
    scratch += ptrdiff_t{size.width} * size.height;
  }
  // The first step does not smooth: the noise that it keeps is what the finest level removes.
  for (int y = 0; y < pyramid[0].height; ++y)
    Channels_TakeEven(InputRow(chunk, 2 * y), pyramid[0].row(y), pyramid[0].width);
  for (int level = 1; level < levels; ++level) LowLight_PyrDownBinomial(pyramid[level - 1], pyramid[level]);
  return pyramid;
}

/// The pixels of a reduced level that lie wholly inside `rect`.
Rect ShrinkInward(const Rect& rect, int shift) {
  // The near edges round up and the far ones down. With a shift of 1, left 9 becomes 5 and right
  // 19 becomes 9, so that reduced columns 5 to 8 stand for 10 to 17.
  return {-(-rect.left >> shift), -(-rect.top >> shift), rect.right >> shift, rect.bottom >> shift};
}

// The work plane is as large as the finest level, so it can hold each of the others too. The
// leading size_t{1} makes the product a size_t.
size_t WorkPlaneSize(Size chunk) { return size_t{1} * HalfOf(chunk).width * HalfOf(chunk).height; }

}  // namespace

void LowLight_PyrDownBinomial(ConstView<uint8_t> src, View<uint8_t> dst) {
  for (int y = 0; y < dst.height; ++y) {
    const auto [above, below] = OuterTaps(y, src.height);
    HalveRow(src.row(above), src.row(2 * y), src.row(below), src.width, dst.row(y), dst.width);
  }
}

void LowLight_PyrUpAddResidual(View<uint8_t> plane, RowRange rows, ConstView<int8_t> residual,
                               const DenoiseDamping& damping) {
  // The residual has no row below the last row of an even plane; any other odd row lies between two.
  const bool repeatsLastRow = plane.height % 2 == 0 && rows.end == plane.height;
  for (int y = rows.begin; y < rows.end; ++y) {
    // The copy relies on the row above having been corrected just before, in this same call.
    if (repeatsLastRow && y == rows.end - 1) {
      std::copy_n(plane.row(y - 1), plane.width, plane.row(y));
      return;
    }
    // An even row uses one residual row twice, an odd one the two around it: row 5 lies between 2
    // and 3. `y` counts within the plane, not from rows.begin.
    const int8_t *upper = residual.row(y / 2), *lower = residual.row((y + 1) / 2);
    if (damping.map.empty()) {
      AddResidualRow(upper, lower, plane.row(y), plane.width, [](int) { return 0; });
    } else {
      // Both rows of a pair use the same map row, as both pixels of a pair use the same shift.
      // With firstRow 100, scale 4 and y 7, that is row (100 + 6) / 4 = 26.
      const uint8_t* shifts = damping.map.row((damping.firstRow + (y & ~1)) / damping.scale);
      AddResidualRow(upper, lower, plane.row(y), plane.width,
                     [&](int pair) { return shifts[2 * pair / damping.scale]; });
    }
  }
}

void LowLight_RangeFilterResidual(ConstView<uint8_t> src, View<uint8_t> level, const Rect& inner,
                                  const DenoiseLevelWeights& weights) {
  const int lastRow = src.height - 1;
  for (int y = 0; y <= lastRow; ++y) {
    // Excludes the first and last row even if `inner` reaches them, as they have a neighbour
    // missing.
    const bool crossesInner = y >= std::max(inner.top, 1) && y < std::min(inner.bottom, lastRow);
    LowLight_RangeFilterRow({src.row(std::max(y - 1, 0)), src.row(y), src.row(std::min(y + 1, lastRow))}, level.row(y),
                            src.width, crossesInner ? RowRange{inner.left, inner.right} : RowRange{}, weights);
  }
}

size_t LowLight_DenoiseScratchSize(Size chunk, int levels) {
  // A chunk of 100 x 60 with two levels needs 1500 for the work plane, then 1500 and 375 for the
  // levels: 3375 bytes.
  size_t bytes = WorkPlaneSize(chunk);
  for (int level = 0; level < levels; ++level, chunk = HalfOf(chunk)) bytes += WorkPlaneSize(chunk);
  return bytes;
}

// There must be at least one set of weights and at most kDenoiseMaxLevels, since the pyramid has
// no more places and its finest level is always used.
void LowLight_DenoiseChunk(const DenoiseChunk& chunk, std::span<const DenoiseLevelWeights> weights, uint8_t* scratch) {
  const int levels = static_cast<int>(weights.size());
  const Pyramid pyramid = LowLight_BuildPyramid(chunk, levels, scratch + WorkPlaneSize(chunk.pixels.size()));
  for (int level = levels - 1; level >= 0; --level) {
    const View<uint8_t> work = PackedView(scratch, pyramid[level].width, pyramid[level].height);
    View_Copy(pyramid[level], work);
    // The coarser level was turned into a residual in the previous pass of the loop.
    if (level + 1 < levels) LowLight_PyrUpAddResidual(work, {0, work.height}, pyramid[level + 1].as<int8_t>());
    // The level is still uncorrected here, so its residual includes what came from below: a pixel
    // of 100, moved to 96 by the coarser level and filtered to 95, gives -5.
    LowLight_RangeFilterResidual(work, pyramid[level], ShrinkInward(chunk.inner, level + 1), weights[level]);
  }
  // Only this last step is damped, and only chunk.rows are written, not the margins.
  LowLight_PyrUpAddResidual(chunk.pixels, chunk.rows, pyramid[0].as<int8_t>(), chunk.damping);
}

}  // namespace zeph
