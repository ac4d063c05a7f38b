/*
 * Applies median filters to a plane in place. Each filter writes into a scratch plane, since it
 * must see unfiltered neighbours, and the result is copied back only after it succeeds. The square
 * and the smallest cross use the engine's filters, while the two longer crosses share the band
 * code here and differ in arm length and in how they replace rows below the plane.
 */
#include "lowlight/kernels/medians.h"

#include "base/border.h"
#include "base/vectorised.h"
#include "engine/image/filters/median.h"
#include "engine/image/filters/median_network.h"
#include "lowlight/common/plane_copy.h"

namespace zeph {
namespace {

/// Runs filter(dst) into the scratch and copies the result back.
template <typename Filter>
Result FilterInPlace(MemMgr* memory, TaskPool* pool, View<uint8_t> plane, View<uint8_t> scratch, const Filter& filter) {
  if (plane.empty()) return POK;
  Plane<uint8_t> ownScratch;
  // A scratch that is too small in either direction is replaced by one that lives until this
  // function returns. A larger one is cropped below, so the filter gets a destination of exactly
  // the plane's size.
  if (scratch.empty() || scratch.width < plane.width || scratch.height < plane.height) {
    RETURN_IF_FAILED(ownScratch.allocate(plane.size(), memory));
    scratch = ownScratch;
  }
  const View<uint8_t> filtered = scratch.crop({0, 0, plane.width, plane.height});
  RETURN_IF_FAILED(CatchAsResult([&] { return filter(filtered); }));
  LowLight_CopyPlane(pool, filtered, plane);
  return POK;
}

/// The rows of the vertical arm, from the top.
template <int kArm>
using CrossRows = std::array<const uint8_t*, 2 * kArm + 1>;

template <int kArm, typename Column>
uint8_t CrossMedian(const CrossRows<kArm>& rows, int x, const Column& column) {
  // The centre counts once and each distance adds four samples, at indices 1 to 4, then 5 to 8.
  // The count is odd, 9 for arm 2 and 13 for arm 3, so the median is one of the samples.
  uint8_t values[4 * kArm + 1];
  values[0] = rows[kArm][x];
#pragma GCC unroll 4
  for (int distance = 1; distance <= kArm; ++distance) {
    values[4 * distance - 3] = rows[kArm - distance][x];
    values[4 * distance - 2] = rows[kArm + distance][x];
    values[4 * distance - 1] = rows[kArm][column(x - distance)];
    values[4 * distance] = rows[kArm][column(x + distance)];
  }
  return Median_OfValues(values);
}

// Columns here need no mirroring, which keeps the loop simple enough to vectorise. It does nothing
// if the plane is narrower than the cross.
template <int kArm>
ZEPH_VECTORISED void CrossInterior(CrossRows<kArm> rows, uint8_t* __restrict out, int width) {
  for (int x = kArm; x < width - kArm; ++x) out[x] = CrossMedian<kArm>(rows, x, [](int column) { return column; });
}

/// rowBelow(y, row) stands in for a `row` below the plane in the cross centred on row y.
template <int kArm, typename RowBelow>
void CrossBand(ConstView<uint8_t> src, View<uint8_t> dst, RowRange band, const RowBelow& rowBelow) {
  const auto mirrored = [&](int column) { return Border_Reflect101(column, src.width); };
  for (int y = band.begin; y < band.end; ++y) {
    CrossRows<kArm> rows;
    for (int row = y - kArm; row <= y + kArm; ++row) {
      // A row below the plane goes through rowBelow first and only then through the reflection;
      // rows above are just reflected, so -1 becomes 1.
      rows[row - y + kArm] = src.row(Border_Reflect101(row < src.height ? row : rowBelow(y, row), src.height));
    }
    CrossInterior<kArm>(rows, dst.row(y), src.width);
    // The columns that CrossInterior leaves out at both ends. In narrow planes the two ends
    // overlap and some columns are computed twice, with equal results.
    for (int inset = 0; inset < std::min(kArm, src.width); ++inset) {
      for (const int x : {inset, src.width - 1 - inset}) dst.at(x, y) = CrossMedian<kArm>(rows, x, mirrored);
    }
  }
}

}  // namespace

Result LowLight_Median3x3(MemMgr* memory, TaskPool* pool, View<uint8_t> plane, View<uint8_t> scratch) {
  return FilterInPlace(memory, pool, plane, scratch,
                       [&](View<uint8_t> dst) { return Median_FilterU8(pool, plane, dst, 3); });
}

Result LowLight_MedianCross3(MemMgr* memory, TaskPool* pool, View<uint8_t> plane, View<uint8_t> scratch) {
  return FilterInPlace(memory, pool, plane, scratch, [&](View<uint8_t> dst) { Median_FilterCross5(pool, plane, dst); });
}

Result LowLight_MedianCross5(MemMgr* memory, TaskPool* pool, View<uint8_t> plane, View<uint8_t> scratch) {
  // In a plane of 100 rows, the cross centred on row 98 replaces row 100 by 96, so it reads row 96
  // twice; mirroring about the edge would give 98.
  return FilterInPlace(memory, pool, plane, scratch, [&](View<uint8_t> dst) {
    return RunBands(pool, plane.height,
                    [&](RowRange band) { CrossBand<2>(plane, dst, band, [](int y, int row) { return 2 * y - row; }); });
  });
}

Result LowLight_MedianCross7(MemMgr* memory, TaskPool* pool, View<uint8_t> plane) {
  constexpr int kArm = 3, kBands = 16;
  const auto bandStart = [&](int band) { return static_cast<int>(int64_t{plane.height} * band / kBands); };
  return FilterInPlace(memory, pool, plane, {}, [&](View<uint8_t> dst) {
    return RunTasks(pool, kBands, [&](int index) {
      // A missing row is mirrored about the centre of the band's first cross that reaches it, and keeps that value.
      const RowRange band{bandStart(index), bandStart(index + 1)};
      // With 100 rows the last band begins at 93, and row 100 becomes 2 * 97 - 100 = 94. If the
      // last band has fewer than three rows, its start takes part in the choice, so changing
      // kBands changes pixels of low planes.
      CrossBand<kArm>(plane, dst, band, [&](int, int row) { return 2 * std::max(row - kArm, band.begin) - row; });
    });
  });
}

}  // namespace zeph
