/*
 * Recomputes semi-global matching with plain loops and compares the maps and sums of
 * Stereo_AggregateSgmB with the result, value by value. TextbookSums adds up path costs from four
 * directions, TextbookRightView picks winners for the other image out of those sums, and
 * TextbookCheck compares the two views. The test runs this chain on random costs for each case and
 * region. The library's maps hold disparities times 16, while the helpers work in whole ones.
 */
#include "fixtures.h"
#include "stereo/semi_global/aggregation.h"

namespace zeph::test {
namespace {

using Sums = std::vector<std::vector<std::vector<int>>>;  // by row, column and index

Sums TextbookSums(const CostVolume& costs, ConstView<uint8_t> guide, SgmPenalties penalties) {
  const StereoRegion& region = costs.region();
  const int count = costs.count();
  Sums sums(guide.height, Sums::value_type(guide.width, std::vector<int>(count)));
  for (const Point step : {Point{1, 0}, Point{-1, 0}, Point{0, 1}, Point{0, -1}}) {
    ForEachPixel(region, [&](int x, int y) {
      // Only a pixel whose predecessor lies outside the region starts a path. The loop below then
      // follows that path until it leaves the region.
      if (Contains(region, x - step.x, y - step.y)) return;
      std::vector<int> path(count);
      // The path starts from zeros, so its first pixel gets its bare costs, and the initial grey
      // value of 0 has no effect there.
      for (int previous = 0; Contains(region, x, y); previous = guide.at(x, y), x += step.x, y += step.y) {
        const int edge = std::abs(guide.at(x, y) - previous), spread = penalties.large - penalties.small;
        // A big disparity change costs less across a strong grey edge. With penalties of 10 and 50
        // the spread is 40, so an edge of 2 gives a jump of 50, 5 gives 40, 10 gives 30 and 20
        // gives 20.
        const int jump = penalties.small + (edge < 3   ? spread
                                            : edge < 8 ? spread * 3 / 4
                                                       : spread / (edge < 20 ? 2 : 4));
        const std::vector<int> before = path;
        const int least = std::ranges::min(before);
        for (int i = 0; i < count; ++i) {
          // At either end the index itself stands in for the missing neighbour. It cannot win
          // there, because before[i] competes without the small penalty.
          const int neighbour = std::min(before[std::max(i - 1, 0)], before[std::min(i + 1, count - 1)]);
          // Taking off the least keeps values from growing along the path: none exceeds the
          // pixel's own cost plus jump.
          path[i] = costs.pixel(x, y)[i] + std::min({before[i], neighbour + penalties.small, least + jump}) - least;
          sums[y][x][i] += path[i];
        }
      }
    });
  }
  return sums;
}

// Two markers sit below the range. With a minimum of -5, columns that no disparity can reach from
// the span hold -21, and reachable columns without a candidate hold -6.
std::vector<int> TextbookRightView(const Sums& sums, PixelSpan span, int y, const SelectionParam& param) {
  const DisparityRange range = param.range;
  std::vector<int> row(param.workToFull.size(), range.minDisparity - 16);
  const int first = std::max(span.first - std::max(range.maxDisparity(), 0), 0);
  for (int x = first; x < std::min<int>(span.end - std::min(range.minDisparity, 0), row.size()); ++x) {
    row[x] = range.minDisparity - 1;
    for (int i = 0, best = INT32_MAX; i < range.numDisparities; ++i) {
      // The type is unsigned, so a column left of the image wraps to a huge number and the one
      // size check covers both sides.
      const size_t column = param.workToFull[x] + range.maxDisparity() - i;
      if (column >= param.fullToWork.size() || !span.contains(param.fullToWork[column])) continue;
      const int sum = sums[y][param.fullToWork[column]][i];
      // Index 0 is the largest disparity, and the strict comparison lets it win ties. The
      // min_element call in the test breaks ties the same way.
      if (sum < best) best = sum, row[x] = range.maxDisparity() - i;
    }
  }
  return row;
}

// Keeps a disparity if the partner pixel agrees within the tolerance. Otherwise the result is the
// range minimum less 2, or less 3 if some right pixel inside the range points back at this one.
int TextbookCheck(int disparity, int x, const std::vector<int>& rightView, const SelectionParam& param) {
  const auto partnerAt = [&](int shift) -> const int* {
    const size_t column = param.workToFull[x] - shift;
    return column < param.fullToWork.size() ? &rightView[param.fullToWork[column]] : nullptr;
  };
  if (!partnerAt(disparity)) return param.range.minDisparity - 2;
  if (std::abs(*partnerAt(disparity) - disparity) <= param.tolerance) return disparity;
  for (int shift = param.range.minDisparity; shift <= param.range.maxDisparity(); ++shift) {
    if (partnerAt(shift) && *partnerAt(shift) == shift) return param.range.minDisparity - 3;
  }
  return param.range.minDisparity - 2;
}

struct Case {
  CostKindTraits costs;
  DisparityRange range;
  int fullWidth;
};

TEST(StereoSemiGlobal, FollowsTheTextbook) {
  constexpr Size kSize{70, 19};
  const Owned<TaskPool> pool = TaskPool_CreateOwned(3);
  const auto guide = RandomPlane(kSize.width, kSize.height, 1, 0, 30);
  // The ranges include purely negative and purely positive ones, and some wider than the 70
  // columns. A full width of 139 makes the index maps differ from a one-to-one mapping.
  const Case cases[] = {{{4, 12, 24}, {-5, 48}, 70},  {{4, 12, 3}, {0, 128}, 70},      {{4, 12, 24}, {-9, 32}, 139},
                        {{20, 80, 158}, {3, 80}, 70}, {{30, 200, 255}, {-20, 12}, 70}, {{4, 12, 24}, {2, 3}, 70}};
  for (const Case& test : cases) {
    SCOPED_TRACE(&test - cases);
    StereoIndexMaps index;
    ASSERT_EQ(Stereo_BuildIndexMaps(nullptr, {test.fullWidth, kSize.height}, kSize, index), POK);
    const SelectionParam selection{test.range, 1, index.colsToWork.span(), index.colsToFull.span()};
    const SgmParam param = SgmParam_ForCosts(test.costs);
    ForFrameAndDiamond(kSize, [&](const StereoRegion& region) {
      const CostVolume costs = RandomCosts(region, test.range.numDisparities, test.costs.largestCost);
      SummedVolume summed;
      StereoWorkingMaps maps;
      ASSERT_EQ(maps.allocate(kSize), POK);
      ASSERT_EQ(Stereo_AggregateSgmB(pool.get(), nullptr, costs, guide, param, selection, summed, maps), POK);
      const Sums sums = TextbookSums(costs, guide, param.penalties);
      std::vector<int> rightView;
      ForEachPixel(region, [&](int x, int y) {
        // The right view is built once per row, which relies on the first pixel of a row being
        // visited before the others.
        if (x == region.row(y).first) {
          rightView = TextbookRightView(sums, region.row(y), y, selection);
          for (int u = 0; u < kSize.width; ++u) ASSERT_EQ(maps.rightView.at(u, y), 16 * rightView[u]) << u << ", " << y;
        }
        const std::vector<int>& own = sums[y][x];
        const int best = std::ranges::min_element(own) - own.begin(), disparity = test.range.maxDisparity() - best;
        // The start value stands if no index is more than one away from the best, as with three
        // disparities and the middle one winning.
        int rival = param.sumFitsU8 ? 255 : 32767;
        for (int i = 0; i < std::ssize(own); ++i) {
          ASSERT_EQ(param.sumFitsU8 ? summed.narrow.pixel(x, y)[i] : summed.wide.pixel(x, y)[i], own[i]);
          if (std::abs(i - best) > 1) rival = std::min(rival, own[i]);
        }
        EXPECT_EQ(maps.winner.at(x, y), 16 * disparity);
        // The margin over the best sum is scaled by 16384 and capped there: 100 against a rival of
        // 150 gives 8192. A best sum of 0 would divide by zero, so it is expected to give 0.
        EXPECT_EQ(maps.uniqueness.at(x, y), own[best] ? std::min((rival - own[best]) * 16384 / own[best], 16384) : 0);
        EXPECT_EQ(maps.checked.at(x, y), 16 * TextbookCheck(disparity, x, rightView, selection));
      });
      // Pixel (0, 3) lies outside the restricted region and must carry the marker for unmatched
      // pixels.
      if (!region.isRanged()) return;
      EXPECT_EQ(maps.checked.at(0, 3), 16 * (test.range.minDisparity - 16));
    });
  }
}

}  // namespace
}  // namespace zeph::test
