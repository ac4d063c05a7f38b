/*
 * Grows regions over a random binary mask and checks that each has a single OpenCV label and the
 * whole area of that label.
 */
#include "engine/image/region_growth.h"

#include <opencv2/imgproc.hpp>

#include "support/images.h"

namespace zeph::test {
namespace {

TEST(RegionGrowth, FindsTheComponentsThatOpenCVFinds) {
  const auto mask = RandomPlane(61, 37, 1, 0, 1);
  cv::Mat_<int> labels, stats;
  cv::Mat centres;
  // The 4 joins pixels across edges only; joining diagonals as well would merge regions that are
  // expected apart.
  const int labelCount = cv::connectedComponentsWithStats(AsCvMat(mask), labels, stats, centres, 4);
  const auto isSet = [&](Point pixel) { return mask.at(pixel.x, pixel.y) != 0; };
  int regions = 0;
  const auto check = [&](std::span<const RegionPixel> region) {
    const int label = labels(region[0].y, region[0].x);
    EXPECT_EQ(std::ssize(region), stats(label, cv::CC_STAT_AREA));
    for (const RegionPixel pixel : region) EXPECT_EQ(labels(pixel.y, pixel.x), label);
    ++regions;
  };
  ASSERT_EQ(Region_ForEach(
                mask.size(), nullptr, isSet, [&](Point, Point to) { return isSet(to); }, check),
            POK);
  // One label belongs to the background, which isSet never admits.
  EXPECT_EQ(regions, labelCount - 1);
}

}  // namespace
}  // namespace zeph::test
