/*
 * Checks the steps that clean a disparity map: speckle removal, occlusion filling, range limits
 * and a check against matched points. Speckles and block costs are compared with slow, direct
 * versions, the rest with small maps made by hand. Map values are sixteenths of a pixel. A
 * disparity thrown out of range becomes the search minimum in those units less 96, such as -96 for
 * a minimum of 0 and -128 for -2.
 */
#include <bit>
#include <numeric>

#include "fixtures.h"
#include "stereo/filter/block_distinctness.h"
#include "stereo/filter/occlusion_fill.h"
#include "stereo/filter/point_check.h"
#include "stereo/filter/range_ops.h"
#include "stereo/filter/speckles.h"

namespace zeph::test {
namespace {

using Map = cv::Mat_<int16_t>;

/// The size of each pixel's island by union-find, with islands cut every `bandRows` rows.
cv::Mat_<int> IslandSizes(const Map& map, int bandRows) {
  std::vector<int> parent(map.total()), members(map.total());
  std::iota(parent.begin(), parent.end(), 0);
  // Each step links a pixel to its grandparent, which shortens the path for later lookups.
  const auto root = [&](int pixel) {
    while (parent[pixel] != pixel) pixel = parent[pixel] = parent[parent[pixel]];
    return pixel;
  };
  const auto join = [&](int a, int b) {
    // Values of 0 and below never join, so each remains an island of one pixel. The limit of 32 is
    // 2 pixels of disparity and holds between neighbours, so the values within an island may
    // spread further than that.
    if (map(a) > 0 && map(b) > 0 && std::abs(map(a) - map(b)) <= 32) parent[root(a)] = root(b);
  };
  const int count = map.total();
  for (int i = 0; i < count; ++i) {
    // The first pixel of a row follows the last one of the row above in memory but does not touch
    // it.
    if (i % map.cols != 0) join(i, i - 1);
    // With bands of 12 rows, row 12 is not joined to row 11, so an island across that line counts
    // as two.
    if (i / map.cols % bandRows != 0) join(i, i - map.cols);
  }
  cv::Mat_<int> sizes(map.size());
  for (int i = 0; i < count; ++i) ++members[root(i)];
  for (int i = 0; i < count; ++i) sizes(i) = members[root(i)];
  return sizes;
}

TEST(StereoSpeckles, EveryVariantAgreesWithUnionFind) {
  const Owned<TaskPool> pool = TaskPool_CreateOwned(2);
  Map original(48, 90);
  // The upper bound is exclusive: the values are 0 to 8, then whole pixels in sixteenths.
  cv::RNG(1).fill(original, cv::RNG::UNIFORM, 0, 9);
  original *= 16;
  const auto texture = RandomPlane(90, 48, 1, 8, 15);
  const SpeckleParam param{0, 12, 32};
  ForFrameAndDiamond({90, 48}, [&](const StereoRegion& region) {
    const auto expectFiltered = [&](int bandRows, const auto& filter, const auto& mayMark) {
      Map map = original.clone(), expected = original.clone();
      ASSERT_EQ(filter(AsView<int16_t>(map)), POK);
      // Sizes come from the untouched map and the whole frame, also for the diamond, while marks
      // are expected inside the region alone.
      const cv::Mat_<int> sizes = IslandSizes(original, bandRows);
      ForEachPixel(region, [&](int x, int y) {
        if (original(y, x) > 0 && sizes(y, x) <= 12 && mayMark(x, y)) expected(y, x) = -64;
      });
      EXPECT_TRUE(AreNear(map, expected));
    };
    expectFiltered(
        12, [&](auto map) { return Stereo_FilterSpecklesS16(pool.get(), nullptr, region, map, param); },
        [](int, int) { return true; });
    expectFiltered(
        48, [&](auto map) { return Stereo_FilterSpecklesGated(nullptr, nullptr, region, map, texture, 12, param); },
        [&](int x, int y) { return texture.at(x, y) < 12; });
    // The second frame is larger than the map, so every pixel of the region falls within it.
    for (const SpeckleFrame frame : {SpeckleFrame{3, 5, 20, 7}, SpeckleFrame{60, 60, 142, 142}}) {
      expectFiltered(
          48, [&](auto map) { return Stereo_FilterSpecklesS16Serial(nullptr, region, map, frame, param); },
          [&](int x, int y) {
            // In a diamond the side margins are counted from the ends of each row, and the top and
            // bottom margins do not apply.
            return x < region.row(y).first + frame.left || x >= region.row(y).end - frame.right ||
                   (!region.isRanged() && (y < frame.top || y >= 48 - frame.bottom));
          });
    }
  });
}

TEST(StereoOcclusions, OnlyRunsOfTheRightWidthAreFilled) {
  constexpr int16_t o = -2, m = -3;  // occluded and mismatched
  const struct {
    std::vector<int16_t> row, expected;
    int confidence;  // of pixel 1
  } cases[] = {
      {{o, o, m, 4, 4}, {4, 4, m, 4, 4}, 2048},
      {{o, o, m, 5, 5}, {o, o, m, 5, 5}, 1},
      {{20, o, o, o, m, o, o, 25, o}, {20, 20, 20, 20, m, o, o, 25, o}, 8192},
      {{20, o, o, 22, o, o, o, 19}, {20, o, o, 22, o, o, o, 19}, 1},
  };
  for (const auto& test : cases) {
    // A matrix built from a vector is a single column, so it is transposed into a row.
    Map map = Map(test.row).t() * 16;
    cv::Mat_<uint16_t> confidence(map.size(), 1);
    // The run at the left border takes 4 from its right with a confidence of 2048, and the run of
    // three inside takes 20 from its left with 8192. Pixels left alone keep the initial 1, and
    // mismatched ones are not filled in any case.
    Stereo_FillLeftBorder(nullptr, {{map.cols, 1}}, AsView<int16_t>(map), AsView<uint16_t>(confidence), 0, 8192, 1);
    EXPECT_TRUE(AreNear(map, Map(test.expected).t() * 16)) << "case " << &test - cases;
    EXPECT_EQ(confidence(1), test.confidence);
  }
}

TEST(StereoRange, TheSearchMinimumCountsForBoundsButNotForLevels) {
  Map map = (Map(1, 5) << -64, -32, 0, 100, 479);
  const StereoRegion region{{5, 1}};
  // -32 is the search minimum of -2 itself and counts, while -64 lies below it and is ignored.
  EXPECT_EQ(Stereo_GetDisparityMinMax(region, AsView<int16_t>(map), -2), (DisparityBounds{-32, 479}));
  cv::Mat_<uint8_t> levels(1, 5);
  Stereo_ScaleDisparityToU8(nullptr, region, AsView<int16_t>(map), {-2, 32}, AsView(levels));
  // Levels measure the height above the minimum: 0 is 2 pixels above -2 and gets 16, and 100 is
  // 6.25 + 2 = 8.25 pixels above it and gets 66. The minimum shares level 0 with invalid pixels.
  EXPECT_TRUE(AreNear(levels, cv::Mat_<uint8_t>({1, 5}, {0, 0, 16, 66, 255})));
  Stereo_InvalidateOutOfRange(nullptr, region, AsView<int16_t>(map), -2, {0, 100});
  // Both limits are kept. -64 was invalid before and keeps its marker.
  EXPECT_TRUE(AreNear(map, Map({1, 5}, {-64, -128, 0, 100, -128})));
}

TEST(StereoPointCheck, BlockCostsAreThoseOfDirectComparison) {
  BlockFeatures features;
  ASSERT_EQ(features.mean.allocate({100, 17}, 1), POK);
  ASSERT_EQ(features.census.allocate({100, 17}, 3), POK);
  const View<uint8_t> mean = features.mean.plane(0);
  FillRandom(mean, 1);
  ASSERT_EQ(Stereo_CensusTransform5x5Direct(nullptr, nullptr, mean, {features.census}), POK);
  // The block of 17 x 17 needs 8 columns on either side, so centres run from 8 to 91 in 100
  // columns.
  for (int x = 8; x < 92; x += 3) {
    int bestCost = INT32_MAX, bestSad = INT32_MAX;
    for (int other = std::max(x - 40, 8); other < std::min(x + 40, 92); ++other) {
      // Shifts of less than 8 are skipped, as a block nearly on top of itself would match
      // trivially. The gap is half open: -8 is skipped and +8 is tried.
      if (other >= x - 8 && other < x + 8) continue;
      int cost = 0, sad = 0;
      ForEachPixel({{17, 17}}, [&](int u, int v) {
        const int difference = std::abs(mean.at(x - 8 + u, v) - mean.at(other - 8 + u, v));
        sad += difference;
        // Divided pixel by pixel, so remainders are dropped before the sum: two differences of 3
        // add 0, not 1.
        cost += difference / 4;
        for (int plane = 0; plane < 3; ++plane) {
          const uint8_t* words = features.census.plane(plane).row(v) + u;
          cost += std::popcount(unsigned(words[x - 8] ^ words[other - 8]));
        }
      });
      // The two minima are independent and may come from different shifts.
      bestCost = std::min(bestCost, cost), bestSad = std::min(bestSad, sad);
    }
    EXPECT_EQ(Stereo_MinShiftedBlockCost(features, {x, 8}), bestCost) << x;
    EXPECT_EQ(Stereo_MinShiftedBlockSad(features, {x, 8}), bestSad) << x;
  }
}

TEST(StereoPointCheck, RareDisparitiesOutsideTheWitnessedRangeGo) {
  constexpr Size kSize{200, 60};
  const auto luma = RandomPlane(200, 60, 1);
  View_Fill(luma.crop({150, 0, 200, 60}), 90);
  StereoIndexMaps index;
  ASSERT_EQ(Stereo_BuildIndexMaps(nullptr, kSize, kSize, index), POK);
  // A wall at 10, a large surface at 30 that no point sees, and single pixels at 12, 13 and 60.
  const struct {
    int witnesses, variant;
    float seenDisparity;
    std::array<bool, 3> survive;
  } cases[] = {{32, POINT_CHECK_CENSUS, 10, {true, false, false}},
               {32, POINT_CHECK_INTENSITY, 10, {true, false, false}},
               {31, POINT_CHECK_CENSUS, 10, {true, true, false}},
               {32, POINT_CHECK_CENSUS, 15, {false, false, false}}};
  for (const auto& test : cases) {
    SCOPED_TRACE(&test - cases);
    Map map(60, 200, 160);
    map.rowRange(50, 60) = 480;
    map(0, 0) = 192, map(0, 1) = 208, map(0, 2) = 960;
    std::vector<StereoPoint> points = {{175, 30, 165, 30}, {60, 15, 50, 15}};  // in the flat part; in the margin
    // With 32 witnesses at 10 the pixel at 12 survives and the one at 13 goes; with 31 both stay,
    // and just 60 is rejected.
    for (float x = 50; x < 50 + test.witnesses; ++x) points.push_back({x, 30, x - test.seenDisparity, 30});
    ASSERT_EQ(Stereo_CheckRangeByPoints(nullptr, nullptr, {kSize}, AsView<int16_t>(map),
                                        {luma, {}, index.rowsToWork.span(), index.colsToWork.span()}, points,
                                        {{0, 64}, 0, 40, test.variant}),
              POK);
    // Both leading points were removed from the list, so the first witness has moved to the front.
    EXPECT_EQ(points[0].x, 50);
    for (int x = 0; x < 3; ++x) EXPECT_EQ(map(0, x) != -96, test.survive[x]) << x;
    // The wall and the surface at 30 cover many pixels and stay in every case, even where the
    // witnesses see 15.
    EXPECT_EQ(map(30, 5), 160);
    EXPECT_EQ(map(55, 5), 480);
  }
}

}  // namespace
}  // namespace zeph::test
