/*
 * Checks matching costs, two image preparation steps and the helpers for row ranges. The first
 * test recomputes the costs with plain bit vectors and compares them with the library's volume, in
 * which index 0 is the largest disparity. The others use small inputs whose results can be worked
 * out by hand or with OpenCV.
 */
#include <opencv2/imgproc.hpp>

#include "base/border.h"
#include "fixtures.h"
#include "stereo/cost/cost_rows.h"
#include "stereo/cost/cost_volume.h"
#include "stereo/prepare/match_images.h"
#include "stereo/prepare/plane_ops.h"

namespace zeph::test {
namespace {

// A bit is set where a neighbour is darker than the centre, so ties give 0. Coordinates past an
// edge are mirrored without repeating the edge pixel: column -1 reads column 1.
std::vector<bool> Census(ConstView<uint8_t> image, int x, int y, Point radius) {
  std::vector<bool> bits;
  for (int v = y - radius.y; v <= y + radius.y; ++v) {
    for (int u = x - radius.x; u <= x + radius.x; ++u) {
      bits.push_back(image.at(Border_Reflect101(u, image.width), Border_Reflect101(v, image.height)) < image.at(x, y));
    }
  }
  return bits;
}

TEST(StereoCost, IsTheHammingDistanceOfDirectlyComparedWindows) {
  constexpr Size kFull{23, 12}, kWorking{12, 6};
  const auto left = RandomPlane(23, 12, 1, 0, 9), right = RandomPlane(30, 15, 2, 0, 9);
  const Rect rect{4, 2, 27, 14};
  const DiamondRegion source(kFull);
  StereoIndexMaps maps;
  ASSERT_EQ(Stereo_BuildIndexMaps(nullptr, kFull, kWorking, maps), POK);
  for (const auto& setting : {std::tuple{STEREO_COST_CENSUS, Point{2, 2}, DisparityRange{-7, 48}},
                              std::tuple{STEREO_COST_WIDE_CENSUS, Point{3, 4}, DisparityRange{-40, 32}}}) {
    const Point radius = std::get<1>(setting);
    const DisparityRange range = std::get<2>(setting);
    const CostVolumeParam param{std::get<0>(setting), range, maps.rowsToFull.span(), maps.colsToFull.span()};
    ForFrameAndDiamond(kWorking, [&](const StereoRegion& region) {
      CostVolume costs;
      ASSERT_EQ(costs.allocate(region, range.numDisparities), POK);
      const bool ranged = region.isRanged();
      ASSERT_EQ(ranged
                    ? Stereo_ComputeCostVolumeRows(nullptr, nullptr, left, right.crop(rect), source.rows, param, costs)
                    : Stereo_ComputeCostVolume(nullptr, nullptr, left, right, rect, param, costs),
                POK);
      // {-7, 48} reaches disparity 40, so the full frame search may read right pixels before the
      // rectangle and its strip starts at column 0. Column 10 at index 0 then has its partner at 4
      // + 10 - 40 = -26, mirrored to 26.
      const int stripLeft = ranged || range.maxDisparity() < 0 ? rect.left : 0;
      const ConstView<uint8_t> strip = right.crop({stripLeft, rect.top, ranged ? rect.right : 30, rect.bottom});
      ForEachPixel(region, [&](int x, int y) {
        const int column = maps.colsToFull[x], row = maps.rowsToFull[y];
        const bool hasOwn = !ranged || source.rows[row].contains(column);
        const std::vector<bool> own = Census(left, column, row, radius);
        for (int i = 0; i < range.numDisparities; ++i) {
          const int partner = rect.left - stripLeft + column - (range.maxDisparity() - i);
          const bool hasOther = !ranged || strip.contains(partner, row);
          const std::vector<bool> other = Census(strip, Border_Reflect101(partner, strip.width), row, radius);
          int distance = 0;
          // A side outside its diamond counts as all zeros, which leaves the number of bits set on
          // the other side.
          for (size_t bit = 0; bit < own.size(); ++bit) distance += (hasOwn && own[bit]) != (hasOther && other[bit]);
          ASSERT_EQ(costs.pixel(x, y)[i], distance) << x << ", " << y << ", index " << i;
        }
      });
    });
  }
}

TEST(StereoCost, GradientCensusAndSobelTerms) {
  // One pixel in each view. Around the left one, a corner is darker and a side has the opposite gradient.
  FeaturePair pair;
  for (StereoFeatures* features : {&pair.left, &pair.right}) {
    cv::Mat_<uint8_t> image(5, 5, 100);
    cv::Mat_<int16_t> gradient(5, 5, 40), mean(1, 1, 10);
    if (features == &pair.left) image(0, 0) = 99, gradient(2, 4) = 9, gradient(4, 4) = 10;
    ASSERT_EQ(features->allocate({1, 1}, kGradientCensusPlanes), POK);
    Stereo_GradientCensus(nullptr, AsView(image).crop({2, 2, 3, 3}), AsView<int16_t>(gradient).crop({2, 2, 3, 3}),
                          AsView<int16_t>(mean), {*features});
  }
  const int16_t column[] = {0};
  CostVolume costs;
  ASSERT_EQ(costs.allocate({{1, 1}}, 1), POK);
  // One bit differs for the darker corner and one for the side whose gradient of 9 is below the
  // mean of 10. The gradient equal to the mean adds nothing.
  Stereo_CostHamming2(nullptr, pair, column, costs);
  EXPECT_EQ(*costs.pixel(0, 0), 2);
  Stereo_CostAbsDiff(nullptr, pair, column, costs);
  EXPECT_EQ(*costs.pixel(0, 0), 0b10101010 - 0b00101010);
  pair.left.plane(3).at(0, 0) = 62;
  pair.right.plane(3).at(0, 0) = 7;
  Stereo_CostCensusSobel(nullptr, pair, column, costs);
  EXPECT_EQ(*costs.pixel(0, 0), 4 + 55);
}

TEST(StereoPrepare, BoxFilterAndColours) {
  const auto src = RandomPlane(75, 9, 3);
  TestPlane<uint8_t> dst(75, 9);
  ASSERT_EQ(Stereo_BoxFilter3x3(nullptr, src, dst), POK);
  cv::Mat expected;
  cv::blur(AsCvMat(src), expected, {3, 3});
  EXPECT_TRUE(AreNear(AsCvMat(dst), expected));
  // Blue would exceed the range and saturates, green loses about 0.344 * 127 = 44, and red keeps
  // 255 because V is neutral at 128.
  EXPECT_EQ(Stereo_YuvToBgrPixel(255, 255, 128), (Pixel3{255, 211, 255}));
}

TEST(StereoRegion, MappedRangesAreClosedUntilRowsAndColumnsAgree) {
  // Closing the columns joins row 1 to column 0; closing row 1 then reaches the columns between.
  const std::vector<PixelSpan> source = {{0, 1}, {4, 5}, {0, 1}, {}, {2, 3}};
  const int16_t identity[] = {0, 1, 2, 3, 4};
  std::vector<PixelSpan> rows(5), columns(5);
  Stereo_MapRowRanges(source, identity, identity, columns, rows);
  // Column 0 holds rows 0 and 2, so it closes over row 1, which then spans columns 0 to 4. That
  // puts column 2 in rows 1 and 4, and closing it brings column 2 into rows 2 and 3 as well.
  EXPECT_EQ(rows, (std::vector<PixelSpan>{{0, 1}, {0, 5}, {0, 3}, {2, 3}, {2, 3}}));
  EXPECT_EQ(columns, (std::vector<PixelSpan>{{0, 3}, {1, 3}, {1, 5}, {1, 2}, {1, 2}}));

  std::array<uint32_t, 7> boundaries;
  // Seven boundaries make eight parts: seven of 59 rows and a last one of 480 - 413 = 67.
  Stereo_SplitRowRanges(std::vector<PixelSpan>(480, {0, 640}), boundaries);
  EXPECT_EQ(boundaries, (std::array<uint32_t, 7>{59, 118, 177, 236, 295, 354, 413}));
}

}  // namespace
}  // namespace zeph::test
