/*
 * Smooths 16-bit maps over a pyramid of scales. SmoothLevel halves a map recursively, then on the
 * way back filters each coarse level and blends it into the next finer one, moving to the next
 * weight after each blend. LowLight_PyrBlendFinal joins two maps of equal size and leaves the
 * blend in one and the deviation from it in the other. Rows are split into bands, and no row loop
 * relies on the state of another band.
 */
#include "lowlight/tone/map_pyramid.h"

#include <cmath>

#include "base/vectorised.h"
#include "lowlight/common/band_scratch.h"

namespace zeph {
namespace {

/// Small levels are done sooner than their tasks would start.
TaskPool* PoolForRows(TaskPool* pool, int rows) { return rows < 64 ? nullptr : pool; }

// Rounded weighted mean: own 100, other 200 and a weight of 256 give (25600 + 153600 + 512) >> 10
// = 175.
constexpr int16_t Blend(int16_t own, int16_t other, int16_t ownWeight) {
  return (own * ownWeight + other * static_cast<int16_t>(1024 - ownWeight) + 512) >> 10;
}

// The low bits of the square are cleared before the root is taken. A difference of 300 gives
// 90000, cut to 88064, and the root of 153600 becomes 391; differences up to 45 are cut to 0 and
// give 256. Non-negative 16-bit inputs keep the square within int.
int16_t Deviation(int difference) {
  constexpr int kFineFrom = 6 << 20, kLargest = (1 << 25) - 1;
  const int square = std::min(difference * difference, kLargest);
  const int radicand = 65536 + (square & (square < kFineFrom ? ~2047 : ~1023));
  // The radicand is exact in single precision, but its root may round up to the next integer.
  const int root = static_cast<int>(std::sqrt(static_cast<float>(radicand)));
  return root - (root * root > radicand);
}

ZEPH_VECTORISED void HalveRows(ConstView<int16_t> src, View<int16_t> dst, RowRange rows) {
  const int blocks = std::min(src.width / 2, dst.width);
  for (int y = rows.begin; y < rows.end; ++y) {
    const int16_t *upper = src.row(2 * y), *lower = src.row(std::min(2 * y + 1, src.height - 1));
    const auto mean = [&](int x) { return (upper[x] + upper[x + 1] + lower[x] + lower[x + 1] + 2) >> 2; };
    int16_t* __restrict out = dst.row(y);
    for (int x = 0; x < blocks; ++x) out[x] = mean(2 * x);
    // With an odd width the last block overlaps the one before it: width 5 ends with columns 3 and
    // 4.
    if (blocks < dst.width) out[blocks] = mean(src.width - 2);
  }
}

/// 1-2-1 down and then across, each rounded. `scratch` has two values more than a row.
ZEPH_VECTORISED void FilterRow(ConstView<int16_t> src, int y, int16_t* __restrict scratch, int16_t* __restrict out) {
  const int16_t *above = src.row(std::max(y - 1, 0)), *centre = src.row(y);
  const int16_t* below = src.row(std::min(y + 1, src.height - 1));
  int16_t* line = scratch + 1;
  for (int x = 0; x < src.width; ++x) line[x] = (above[x] + 2 * centre[x] + below[x] + 2) >> 2;
  // The two extra values replicate the edges, so the pass across needs no special case at either
  // end.
  line[-1] = line[0];
  line[src.width] = line[src.width - 1];
  for (int x = 0; x < src.width; ++x) out[x] = (line[x - 1] + 2 * line[x] + line[x + 1] + 2) >> 2;
}

ZEPH_VECTORISED void BlendDoubledRow(const int16_t* __restrict coarse, const int16_t* fine, int16_t* out, int width,
                                     int16_t fineWeight) {
  for (int x = 0; x < width / 2; ++x) {
    // Both fine values are read before either is written, since `out` may be the same row.
    const int16_t left = fine[2 * x], right = fine[2 * x + 1];
    out[2 * x] = Blend(left, coarse[x], fineWeight);
    out[2 * x + 1] = Blend(right, coarse[x], fineWeight);
  }
  if (width % 2 == 1) out[width - 1] = Blend(fine[width - 1], coarse[width / 2], fineWeight);
}

ZEPH_VECTORISED void BlendFinalRow(const int16_t* __restrict filtered, int16_t* __restrict own,
                                   int16_t* __restrict deviation, int width, int16_t ownWeight) {
  for (int x = 0; x < width; ++x) {
    const int16_t blended = Blend(own[x], filtered[x], ownWeight);
    // Must precede the write to own[x], as the deviation is measured from the unblended value.
    deviation[x] = Deviation(own[x] - blended);
    own[x] = blended;
  }
}

// `weights` is shared by reference and advances after the deeper call returns, so the coarsest
// blend takes the first weight. An 8 x 6 map shrinks to 4 x 3, 2 x 2 and 1 x 1, and the blends
// then fill 2 x 2, 4 x 3 and 8 x 6. Each coarse level is smoothed in place.
Result SmoothLevel(MemMgr* memory, TaskPool* pool, ConstView<int16_t> src, View<int16_t> dst, MapWeights& weights) {
  if (src.width < 2 || src.height < 2) return POK;
  Plane<int16_t> coarse;
  RETURN_IF_FAILED(coarse.allocate({(src.width + 1) / 2, (src.height + 1) / 2}, memory));
  RETURN_IF_FAILED(LowLight_PyrDown2x2(pool, src, coarse));
  RETURN_IF_FAILED(SmoothLevel(memory, pool, coarse, coarse, weights));
  RETURN_IF_FAILED(LowLight_PyrBlend(memory, pool, coarse, src, dst, weights.current()));
  weights.advance();
  return POK;
}

}  // namespace

Result LowLight_SmoothPyramid(MemMgr* memory, TaskPool* pool, ConstView<int16_t> src, View<int16_t> dst,
                              MapWeights weights, int* finalWeight) {
  RETURN_IF_FAILED(SmoothLevel(memory, pool, src, dst, weights));
  if (finalWeight) *finalWeight = weights.current();
  return POK;
}

Result LowLight_PyrDown2x2(TaskPool* pool, ConstView<int16_t> src, View<int16_t> dst) {
  return RunBands(PoolForRows(pool, dst.height), dst.height, [&](RowRange rows) { HalveRows(src, dst, rows); });
}

Result LowLight_PyrBlend(MemMgr* memory, TaskPool* pool, ConstView<int16_t> coarse, ConstView<int16_t> fine,
                         View<int16_t> dst, int fineWeight) {
  const auto blendRows = [&](RowRange rows, int16_t* filtered) {
    for (int y = rows.begin; y < rows.end; ++y) {
      // A filtered coarse row serves two fine rows, so odd rows reuse it, except at the start of a
      // band, where there is none yet. It takes the first coarse.width values of the scratch, and
      // FilterRow works in the rest.
      if (y == rows.begin || y % 2 == 0) FilterRow(coarse, y / 2, filtered + coarse.width, filtered);
      BlendDoubledRow(filtered, fine.row(y), dst.row(y), dst.width, fineWeight);
    }
  };
  return LowLight_RunBandsWithScratch<int16_t>(memory, PoolForRows(pool, dst.height), dst.height, 2 * coarse.width + 2,
                                               blendRows);
}

Result LowLight_PyrBlendFinal(MemMgr* memory, TaskPool* pool, View<int16_t> smooth, View<int16_t> own, int ownWeight) {
  if (own.height < 2) return POK;
  pool = PoolForRows(pool, own.height);
  Plane<int16_t> filtered;
  RETURN_IF_FAILED(filtered.allocate(own.size(), memory));
  const auto filterRows = [&](RowRange rows, int16_t* scratch) {
    for (int y = rows.begin; y < rows.end; ++y) FilterRow(smooth, y, scratch, filtered.row(y));
  };
  RETURN_IF_FAILED(LowLight_RunBandsWithScratch<int16_t>(memory, pool, own.height, own.width + 2, filterRows));
  // A separate pass, because it overwrites `smooth` with deviations, which FilterRow would
  // otherwise read as neighbours.
  return RunBands(pool, own.height, [&](RowRange rows) {
    for (int y = rows.begin; y < rows.end; ++y) {
      BlendFinalRow(filtered.row(y), own.row(y), smooth.row(y), own.width, ownWeight);
    }
  });
}

void LowLight_DeviationRow(const int16_t* a, const int16_t* b, int count, int16_t* out) {
  for (int x = 0; x < count; ++x) out[x] = Deviation(a[x] - b[x]);
}

}  // namespace zeph
