/*
 * Checks the tone map code against slow reference versions written pixel by pixel. NaiveSmooth
 * calls itself on ever smaller maps and blends the results through Filtered on the way back up.
 * The pyramid and log map tests start from seeded random data and compare with AreNear, while the
 * deviation and interpolation tests demand exact values.
 */
#include "lowlight/tone/block_maps.h"
#include "lowlight/tone/map_pyramid.h"
#include "support/images.h"

namespace zeph::test {
namespace {

using Map = cv::Mat_<int16_t>;

template <typename ValueAt>
Map MakeMap(cv::Size size, const ValueAt& valueAt) {
  Map map(size);
  for (int y = 0; y < size.height; ++y) {
    for (int x = 0; x < size.width; ++x) map(y, x) = valueAt(x, y);
  }
  return map;
}

// Coordinates outside the map read the nearest edge value, so Filtered and NaiveSmooth can step
// past a border without checks of their own.
int At(const Map& map, int x, int y) { return map(std::clamp(y, 0, map.rows - 1), std::clamp(x, 0, map.cols - 1)); }

// Weights 1-2-1 down the columns and then across, rounding after each pass. A lone 1 among zeros
// therefore gives 1, where a single rounded division by 16 would give 0.
int Filtered(const Map& map, int x, int y) {
  const auto column = [&](int i) { return (At(map, i, y - 1) + 2 * At(map, i, y) + At(map, i, y + 1) + 2) >> 2; };
  return (column(x - 1) + 2 * column(x) + column(x + 1) + 2) >> 2;
}

/// `weights` has one for each level, the finest last.
Map NaiveSmooth(const Map& map, std::span<const int> weights) {
  // The coarsest map comes back unblended, so seven weights mean seven halvings.
  if (weights.empty()) return map;
  const Map half = MakeMap({(map.cols + 1) / 2, (map.rows + 1) / 2}, [&](int x, int y) {
    // An odd width moves the last pair back one column, while an odd height repeats the last row.
    // At 141 by 77 the last cell averages columns 139 and 140 of row 76, taken twice.
    const auto pair = [&](int row) { return At(map, std::min(2 * x, map.cols - 2), row) + At(map, 2 * x + 1, row); };
    return (pair(2 * y) + pair(2 * y + 1) + 2) >> 2;
  });
  const Map coarse = NaiveSmooth(half, weights.first(weights.size() - 1));
  return MakeMap(map.size(), [&](int x, int y) {
    // The two weights add up to 1024. With weight 208, a value of 100 over a coarse 200 gives
    // (20800 + 163200 + 512) >> 10 = 180.
    return (map(y, x) * weights.back() + Filtered(coarse, x / 2, y / 2) * (1024 - weights.back()) + 512) >> 10;
  });
}

int NaiveDeviation(int d) {
  // The first range halves before it doubles, so its low bit is lost: 32 gives 64 there, not 65.
  // From 5793 on the value stays at 64 + 32767.
  const int inside = d * d < 6291456 ? 2 * (d * d >> 11) + 64 : d * d < 1 << 25 ? 64 + (d * d >> 10) : 32831;
  return static_cast<int>(32 * std::sqrt(inside));
}

TEST(ToneMaps, SmoothingMatchesANaivePyramid) {
  Map map(141, 77);
  // The upper bound is exclusive, so values end at 5798, the largest result NaiveDeviation can
  // give.
  cv::RNG(1).fill(map, cv::RNG::UNIFORM, 0, 5799);
  // Must come before the call below, which gets the same view twice and overwrites the map.
  const Map expected = NaiveSmooth(map, std::array{922, 830, 706, 565, 424, 297, 208});
  const View<int16_t> view = AsView<int16_t>(map);
  ASSERT_EQ(LowLight_SmoothPyramid(nullptr, TaskPool_CreateOwned(4).get(), view, view, {90, 90, 70, 5}), POK);
  EXPECT_TRUE(AreNear(map, expected));
}

TEST(ToneMaps, DeviationIsExactForEveryDifference) {
  // The range crosses both switches of the formula, at 2509 and at 5793.
  for (int16_t difference = 0; difference < 6000; ++difference) {
    int16_t zero = 0, deviation;
    LowLight_DeviationRow(&zero, &difference, 1, &deviation);
    ASSERT_EQ(deviation, NaiveDeviation(difference)) << difference;
  }
}

TEST(ToneMaps, LogMapsMatchANaiveBuild) {
  const ToneLogLut& log = Tone_IdentityLuts().log;
  for (const uint32_t format : {PIXEL_I422H, PIXEL_YUYV_ALT}) {
    TestImage image(format, 38, 27);
    image.fillRandom(2);
    const bool packed = format == PIXEL_YUYV_ALT;
    // Packed rows hold luma in every second value, from index 1. The 27 rows make 14 grid rows, so
    // the last one needs row 27 and reads row 26 again.
    const auto luma = [&](int x, int y) { return image.plane(0).at(packed ? 2 * x + 1 : x, std::min(y, 26)); };
    const auto others = [&](int x, int y) { return luma(x + 1, y) + luma(x, y + 1) + luma(x + 1, y + 1); };
    const cv::Size grid(19, 14);
    const Map own = MakeMap(grid, [&](int x, int y) {
      return packed ? luma(2 * x, 2 * y) : (luma(2 * x, 2 * y) + others(2 * x, 2 * y) + 2) >> 2;
    });
    // The block's own value stands in for its top left pixel. For luma 10, 20, 30, 40 the planar
    // form gives own 25 and mean (25 + 90 + 2) >> 2 = 29, the packed form own 10 and mean 100 >> 2
    // = 25.
    const Map mean = MakeMap(grid, [&](int x, int y) { return (own(y, x) + others(2 * x, 2 * y) + 2 * !packed) >> 2; });
    const Map smooth =
        NaiveSmooth(MakeMap(grid, [&](int x, int y) { return log[mean(y, x)]; }), std::array{922, 738, 590, 472});
    const Map base =
        MakeMap(grid, [&](int x, int y) { return (378 * log[own(y, x)] + 646 * Filtered(smooth, x, y) + 512) >> 10; });
    const Map deviation = MakeMap(grid, [&](int x, int y) { return NaiveDeviation(log[own(y, x)] - base(y, x)); });

    LogMaps maps;
    ASSERT_EQ(LowLight_BuildLogMaps(nullptr, nullptr, BrightenFrame_FromImage(image), log, 80, 1, maps), POK);
    EXPECT_TRUE(AreNear(AsCvMat(maps.mean), mean));
    EXPECT_TRUE(AreNear(AsCvMat(maps.base), base));
    EXPECT_TRUE(AreNear(AsCvMat(maps.deviation), deviation));
  }
}

// Between 0 and 7 the middle is 3, and the quarters halve again towards it: (0 + 3) / 2 = 1 and (3
// + 7) / 2 = 5. After the last value there is nothing to interpolate with, so it fills the
// remaining places.
TEST(ToneMaps, RowsAreInterpolatedByTruncatedHalvingAndRepeatTheirLastValue) {
  const struct {
    std::vector<int16_t> row, twice, fourTimes;
  } cases[] = {{{0, 8}, {0, 4, 8, 8}, {0, 2, 4, 6, 8, 8, 8, 8}},
               {{0, 7, 3}, {0, 3, 7, 5, 3, 3}, {0, 1, 3, 5, 7, 6, 5, 4, 3, 3, 3, 3}},
               {{9, 2}, {9, 5, 2, 2}, {9, 7, 5, 3, 2, 2, 2, 2}},
               {{5}, {5, 5}, {5, 5, 5, 5}}};
  for (const auto& [row, twice, fourTimes] : cases) {
    const int count = static_cast<int>(row.size());
    std::vector<int16_t> out(4 * count);
    LowLight_RowUp2(row.data(), count, out.data());
    EXPECT_EQ(std::vector(out.begin(), out.begin() + 2 * count), twice);
    LowLight_RowUp4(row.data(), count, out.data());
    EXPECT_EQ(out, fourTimes);

    // The packed forms interpolate each of their two maps alike.
    const std::vector<int16_t> other(row.rbegin(), row.rend());
    std::vector<int16_t> otherOut = other;
    std::vector<MapPair> pairs(4 * count);
    // Reads otherOut by reference, so that must hold the second row at the same factor before each
    // call.
    const auto expectPairs = [&](const std::vector<int16_t>& low, int factor) {
      for (int i = 0; i < factor * count; ++i)
        ASSERT_EQ(pairs[i], (MapPair{low[i], otherOut[i]})) << factor << ": " << i;
    };
    LowLight_PackRows(row.data(), other.data(), count, pairs.data());
    expectPairs(row, 1);
    otherOut.resize(4 * count);
    LowLight_RowUp2(other.data(), count, otherOut.data());
    LowLight_PackRowsUp2(row.data(), other.data(), count, pairs.data());
    expectPairs(twice, 2);
    LowLight_RowUp4(other.data(), count, otherOut.data());
    LowLight_PackRowsUp4(row.data(), other.data(), count, pairs.data());
    expectPairs(fourTimes, 4);
  }

  // Averages drop the half, as (10 + 1) / 2 = 5 shows. The output is the first input here and the
  // second input in the packed call, so both aliases are covered.
  std::vector<int16_t> first{3, 10, 0}, second{4, 1, 9};
  LowLight_AverageRows(first.data(), second.data(), 3, first.data());
  EXPECT_EQ(first, (std::vector<int16_t>{3, 5, 4}));
  std::vector<MapPair> upper{{3, 10}, {7, 0}}, lower{{4, 1}, {8, 5}};
  LowLight_AveragePackedRows(upper.data(), lower.data(), 2, lower.data());
  EXPECT_EQ(lower, (std::vector<MapPair>{{3, 5}, {7, 2}}));
}

TEST(ToneMaps, CoarseGridsInterpolateARampAndRepeatItsLastWholeRow) {
  for (const int gridScale : {2, 3}) {
    const int blocksPerCell = 1 << (gridScale - 1);
    LogMaps maps;
    for (Plane<int16_t>* map : {&maps.base, &maps.deviation, &maps.mean}) {
      ASSERT_EQ(map->allocate({3, 4}), POK);
      // One cell spans blocksPerCell blocks, so interpolation should rise by 1 for each block
      // across and by 20 for each block down.
      for (int i = 0; i < 12; ++i) map->data[i] = (i % 3 + i / 3 * 20) * blocksPerCell;
    }
    const BorderWeightTable border;
    BlockMaps rows;
    ASSERT_EQ(rows.open(nullptr, maps, border, {3 << gridScale, (4 << gridScale) - 2}, gridScale), POK);
    for (int y = 0; y < 4 * blocksPerCell - 1; ++y) {
      rows.seek(y);
      for (int x = 0; x < 3 * blocksPerCell; ++x) {
        // The frame is two pixels short of four full cells, and the fourth map row is not used. At
        // gridScale 2, block row 6 expects 20 * 4 = 80, the value of map row 2, not the 120 of row
        // 3.
        const int16_t expected = std::min(x, 2 * blocksPerCell) + 20 * std::min(y, 2 * blocksPerCell);
        ASSERT_EQ(rows.means()[x], expected) << x << ", " << y;
        ASSERT_EQ(rows.baseAndDeviation()[x], (MapPair{expected, expected}));
      }
    }
  }
}

}  // namespace
}  // namespace zeph::test
