/*
 * Tests region filling on 8-bit masks. A single fill is compared with cv::floodFill in pixels,
 * area and bounding box. A scan over a rectangle hands each region it finds to a callback, whose
 * return value becomes the region's new level.
 */
#include "engine/image/flood_fill.h"

#include <opencv2/imgproc.hpp>

#include "support/images.h"
#include "support/platform_hooks.h"

namespace zeph::test {
namespace {

/// Three quarters set at random: one huge region, full of holes.
cv::Mat RaggedMask() { return AsCvMat(RandomPlane(301, 203, 1)) > 64; }

TEST(FloodFill, AgreesWithOpenCvOnARaggedRegion) {
  for (const int connectivity : {8, 64}) {
    cv::Mat mask = RaggedMask();
    // Makes sure the seed at (150, 100) lies in the region and not in a hole.
    mask.row(100).colRange(140, 160) = 255;
    cv::Mat expected = mask.clone();
    cv::Rect box;
    const int area = cv::floodFill(expected, {150, 100}, 128, &box, 0, 0, connectivity == 8 ? 8 : 4);
    FloodFillStats stats;
    ASSERT_EQ(ImgPlane_FloodFillU8(AsView(mask), {150, 100}, 128, &stats, connectivity), POK);
    EXPECT_TRUE(AreNear(mask, expected));
    EXPECT_EQ(stats.area, area);
    // xmax and ymax are inclusive, while cv::Rect excludes its second corner.
    EXPECT_EQ(cv::Rect(cv::Point(stats.xmin, stats.ymin), cv::Point(stats.xmax + 1, stats.ymax + 1)), box);
    // The seed now holds 128 itself, and a fill with the level already there is refused. The
    // allocation check below builds a new mask per call for the same reason.
    EXPECT_EQ(ImgPlane_FloodFillU8(AsView(mask), {150, 100}, 128, nullptr, 8), PERR_INVALID_ARG);
    EXPECT_EQ(ImgPlane_FloodFillU8(AsView(mask), {301, 0}, 7, nullptr, 8), PERR_INVALID_ARG);
  }
  ExpectAllocationFailuresReported([] {
    const cv::Mat mask = RaggedMask();
    mask.row(100) = 255;
    return ImgPlane_FloodFillU8(AsView(mask), {150, 100}, 128, nullptr, 8);
  });
}

TEST(FloodFill, EachSeededRegionGetsItsVerdict) {
  const cv::Mat mask = (cv::Mat_<uint8_t>(3, 6) << 9, 0, 9, 9, 0, 0,  //
                        0, 0, 0, 0, 9, 0,                             //
                        9, 0, 0, 9, 0, 0);
  std::vector<Point> seeds;
  const auto keepLarge = [&](const FloodFillStats& region, Point seed) {
    seeds.push_back(seed);
    return region.area > 1 ? 5 : 0;
  };
  ASSERT_EQ(ImgPlane_ForEachRegion(AsView(mask), Rect{0, 0, 6, 2}, 9, 5, 8, keepLarge), POK);
  // The four 9s joined by sides and corners are reported once, at (2, 0), and followed down to row
  // 2 outside the rectangle. The 9 at (0, 2) touches no seed and stays.
  EXPECT_EQ(seeds, (std::vector<Point>{{0, 0}, {2, 0}}));
  EXPECT_TRUE(AreNear(mask, (cv::Mat_<uint8_t>(3, 6) << 0, 0, 5, 5, 0, 0,  //
                             0, 0, 0, 0, 5, 0,                             //
                             9, 0, 0, 5, 0, 0)));
}

}  // namespace
}  // namespace zeph::test
