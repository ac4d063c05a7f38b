/*
 * Averages matching costs over cross-shaped windows in two orders and picks the cheapest disparity
 * for each pixel. The first pass sums along rows, then down columns, and writes its means back
 * into the cost volume. The second pass builds column sums from those means, adds them up along
 * each row, and chooses the winner from the result. Windows differ in size from pixel to pixel, so
 * the area is summed alongside the costs and used as the divisor. The first pass has to be
 * complete before the second starts, because a vertical segment reaches into other rows.
 */
#include "stereo/block/cross_match.h"

#include "base/vectorised.h"
#include "stereo/block/winner.h"
#include "stereo/semi_global/plane_selection.h"
#include "stereo/support/cross_cost.h"

namespace zeph {
namespace {

constexpr uint32_t kUniquePercent = 8;

/// Running sums along a row, from which any horizontal segment's follow by one subtraction.
class RowPrefix {
 public:
  // Row x holds the sums of the pixels before x, hence one row more than the width; the extra last
  // column holds the area.
  Result allocate(int width, int count) { return sums_.allocate({count + 1, width + 1}); }

  // Only the row at the span's start is cleared, and the others still hold an earlier line's sums.
  // Arms must therefore stay within the span that has been appended.
  void begin(int x) const { std::fill_n(sums_.row(x), sums_.width, 0); }

  // Builds on the row written for x, so calls must go from left to right without gaps after
  // begin().
  template <typename CostAt>
  void append(int x, const CostAt& costAt, uint32_t area) const {
    const int count = sums_.width - 1;
    const uint32_t* before = sums_.row(x);
    uint32_t* __restrict after = sums_.row(x + 1);
    for (int i = 0; i < count; ++i) after[i] = before[i] + costAt(i);
    after[count] = before[count] + area;
  }

  /// Writes the sums of a pixel's horizontal segment, and returns its area.
  uint32_t segment(const SupportArms& arms, int x, int y, uint32_t* __restrict costs) const {
    const int count = sums_.width - 1;
    // Both ends of the segment are included: at x = 10 with arms of 2 and 3, row 14 minus row 8
    // covers the six pixels 8 to 13.
    const uint32_t *from = sums_.row(x - arms.left.at(x, y)), *to = sums_.row(x + arms.right.at(x, y) + 1);
    for (int i = 0; i < count; ++i) costs[i] = to[i] - from[i];
    return to[count] - from[count];
  }

 private:
  Plane<uint32_t> sums_;
};

/// The running sums down a column at both ends of a pixel's vertical segment.
template <typename Sum>
struct ColumnSegment {
  // The column sums include their own row, so the part to subtract ends one row above the segment.
  // If that row is outside the region at x, the sums began below it and zeros are subtracted. The
  // members are initialised in their declared order, and later ones use earlier ones.
  ColumnSegment(const StereoVolume<Sum>& prefix, const SupportArms& arms, int x, int y)
      : above(y - arms.up.at(x, y) - 1),
        last(y + arms.down.at(x, y)),
        startsAtTop(above < 0 || !prefix.region().row(above).contains(x)),
        from(startsAtTop ? kZeros.data() : prefix.pixel(x, above)),
        to(prefix.pixel(x, last)) {}

  // Unsigned subtraction stays right even if the running sums have wrapped, as long as the
  // segment's own sum fits into `Sum`.
  Sum operator()(int index) const { return to[index] - from[index]; }

  static constexpr std::array<Sum, kMaxDisparities> kZeros{};
  int above, last;
  bool startsAtTop;
  const Sum *from, *to;
};

// Adds half the area before dividing, so 107 over an area of 10 gives 112 / 10 = 11. Entries up to
// the last multiple of eight use a float reciprocal and the rest an integer division: 16 and 4 of
// a count of 20. The area must not be 0; it is at least 1 because a segment contains its own
// pixel.
template <typename SumAt>
void StoreMeans(const SumAt& sumAt, uint32_t area, int count, uint8_t* __restrict means) {
  const float reciprocal = 1.0f / static_cast<float>(area);
  const int rounded = count & ~7;
  for (int i = 0; i < rounded; ++i)
    means[i] = SaturateCast<int32_t>(static_cast<int32_t>(sumAt(i) + area / 2) * reciprocal);
  for (int i = rounded; i < count; ++i) means[i] = (sumAt(i) + area / 2) / area;
}

/// The horizontal segments' sums and areas, later summed down the columns.
struct RowFirstSums {
  StereoVolume<uint32_t> costs;
  Plane<uint32_t> areas;
};

ZEPH_VECTORISED void Stereo_CrossMeanHorizontalFirst(const CostVolume& costs, const SupportArms& arms, int y,
                                                     const RowPrefix& prefix, RowFirstSums& sums) {
  const PixelSpan span = costs.region().row(y);
  if (span.empty()) return;
  prefix.begin(span.first);
  for (int x = span.first; x < span.end; ++x)
    prefix.append(
        x, [pixel = costs.pixel(x, y)](int i) { return pixel[i]; }, 1);
  // A separate loop, because a right arm needs the sums of pixels that the first loop has yet to
  // reach.
  for (int x = span.first; x < span.end; ++x) sums.areas.at(x, y) = prefix.segment(arms, x, y, sums.costs.pixel(x, y));
}

ZEPH_VECTORISED void Stereo_CrossMeanVerticalFinish(RowFirstSums& sums, const SupportArms& arms, RowRange columns,
                                                    CostVolume& means) {
  const StereoRegion& region = means.region();
  const int count = means.count();
  for (int y = 1; y < region.size.height; ++y) {
    // Each row adds the finished sums of the row above, so rows go from top to bottom. Where the
    // pixel above is outside the region, the sum starts afresh, which ColumnSegment relies on.
    const PixelSpan own = region.row(y, columns), shared = region.row(y - 1, {own.first, own.end});
    for (int x = shared.first; x < shared.end; ++x) {
      uint32_t* pixel = sums.costs.pixel(x, y);
      std::transform(pixel, pixel + count, sums.costs.pixel(x, y - 1), pixel, std::plus());
      sums.areas.at(x, y) += sums.areas.at(x, y - 1);
    }
  }
  // Starts only when the columns are summed to the bottom, since the down arms read rows below y.
  for (int y = 0; y < region.size.height; ++y) {
    const PixelSpan span = region.row(y, columns);
    for (int x = span.first; x < span.end; ++x) {
      const ColumnSegment segment(sums.costs, arms, x, y);
      const uint32_t area =
          sums.areas.at(x, segment.last) - (segment.startsAtTop ? 0 : sums.areas.at(x, segment.above));
      StoreMeans(segment, area, count, means.pixel(x, y));
    }
  }
}

/// The column-first means of a row, and its winners.
ZEPH_VECTORISED void SelectCrossRow(const StereoVolume<uint16_t>& columnPrefix, const SupportArms& arms, int y,
                                    DisparityRange range, const RowPrefix& prefix, CostVolume& means,
                                    const StereoWorkingMaps& maps) {
  const PixelSpan span = means.region().row(y);
  // Comes before the early return, so rows without a span are filled as well.
  Stereo_FillOutside(maps.winner.row(y), maps.winner.width, span,
                     Disparity_Marker(range.minDisparity, DisparityMarker::kOutside));
  Stereo_FillOutside(maps.uniqueness.row(y), maps.winner.width, span, 0);
  if (span.empty()) return;

  prefix.begin(span.first);
  for (int x = span.first; x < span.end; ++x) {
    const ColumnSegment segment(columnPrefix, arms, x, y);
    // The difference is the segment's height: arms of 2 up and 3 down give 6.
    prefix.append(x, segment, segment.last - segment.above);
  }
  std::array<uint32_t, kMaxDisparities> sums;
  for (int x = span.first; x < span.end; ++x) {
    const uint32_t area = prefix.segment(arms, x, y, sums.data());
    // The means may overwrite the cost volume here, as this pass reads its costs from columnPrefix
    // alone.
    StoreMeans([&](int i) { return sums[i]; }, area, means.count(), means.pixel(x, y));
    // All disparities of a pixel share one area, so the sums rank them like exact means, without
    // the ties that rounding to 8 bits would add.
    const auto [disparity, best, rival] = Block_FindWinner(sums.data(), range);
    maps.winner.at(x, y) = disparity;
    // With a best sum of 200 the margin is 16, so the rival has to exceed 216. A best sum of 0
    // gives no confidence.
    maps.uniqueness.at(x, y) = best != 0 && rival > best + kUniquePercent * best / 100 ? kFullConfidence : 0;
  }
}

template <typename Body>
Result ForEachRowWithPrefix(TaskPool* pool, const CostVolume& costs, const Body& body) {
  return Stereo_RunBands(pool, costs.region(), [&](RowRange rows) -> Result {
    // One buffer for each band of rows, reused from row to row, so that bands running at the same
    // time do not share sums.
    RowPrefix prefix;
    RETURN_IF_FAILED(prefix.allocate(costs.region().size.width, costs.count()));
    for (int y = rows.begin; y < rows.end; ++y) body(y, prefix);
    return POK;
  });
}

Result AverageRowsFirst(TaskPool* pool, CostVolume& costs, const SupportArms& arms) {
  RowFirstSums sums;
  RETURN_IF_FAILED(sums.costs.allocateLike(costs));
  RETURN_IF_FAILED(sums.areas.allocate(costs.region().size));
  RETURN_IF_FAILED(ForEachRowWithPrefix(pool, costs, [&](int y, const RowPrefix& prefix) {
    Stereo_CrossMeanHorizontalFirst(costs, arms, y, prefix, sums);
  }));
  // Split by columns, because each row depends on the one above it. The means can replace the
  // costs, since all horizontal sums have been taken by then.
  return RunBands(pool, sums.areas.width,
                  [&](RowRange columns) { Stereo_CrossMeanVerticalFinish(sums, arms, columns, costs); });
}

}  // namespace

Result Stereo_BlockMatchD(TaskPool* pool, CostVolume& costs, const SupportArms& arms, DisparityRange range,
                          const StereoWorkingMaps& maps) {
  RETURN_IF_FAILED(AverageRowsFirst(pool, costs, arms));
  StereoVolume<uint16_t> columnPrefix;
  RETURN_IF_FAILED(Stereo_ColumnPrefixCost(pool, costs, columnPrefix));
  RETURN_IF_FAILED(ForEachRowWithPrefix(pool, costs, [&](int y, const RowPrefix& prefix) {
    SelectCrossRow(columnPrefix, arms, y, range, prefix, costs, maps);
  }));
  // No check is applied at this stage, so both maps start out the same.
  View_Copy(maps.winner.view(), maps.checked.view());
  return POK;
}

Result Stereo_BlockMatchC(TaskPool* pool, CostVolume& costs, const SupportArms& arms, const SelectionParam& selection,
                          const StereoWorkingMaps& maps) {
  // Has to come first, as it leaves the final means in `costs`, from which the right view is
  // selected.
  RETURN_IF_FAILED(Stereo_BlockMatchD(pool, costs, arms, selection.range, maps));
  return Stereo_SelectWtaRightU8(pool, costs, selection, maps.rightView);
}

}  // namespace zeph
