/*
 * Runs whole stereo matches in several modes, then checks block matching, cross-shaped support and
 * image preparation on their own. The full matches are judged by the share of correct pixels in a
 * scene of two planes. The block tests sum each window directly and pass the sums to Decide, which
 * gives the disparity and margin expected of the library. Most checks run on the full frame and on
 * a diamond, where pixels outside the region must not take part.
 */
#include <opencv2/imgproc.hpp>

#include "stereo/block/cross_match.h"
#include "stereo/block/window_match.h"
#include "stereo/fixtures.h"
#include "stereo/prepare/pyramid.h"
#include "support/platform_hooks.h"

namespace zeph::test {
namespace {

TEST(StereoModes, EachModeAndCostKindRecoversTwoPlanes) {
  const Owned<TaskPool> pool = TaskPool_CreateOwned(4);
  const TwoPlaneScene scene({300, 180}, 6, 28);
  const DiamondRegion diamond(scene.size);
  const std::vector<PointPair> points = scene.points(150);
  const std::pair<int, uint32_t> cases[] = {{1, 3}, {2, 1}, {2, 7}, {5, 1}, {5, 2}, {3, 3}, {3, 7}, {3, 8}};
  for (const auto& [mode, kind] : cases) {
    for (const bool ranged : {false, true}) {
      // A fresh input for each run, because restricting it to the diamond changes it.
      StereoStageInput input = scene.input();
      if (ranged) diamond.restrict(input);
      input.points = points.data();
      // Kind 7 has to work without points, so its count is 0 although the pointer is set.
      input.pointCount = kind == 7 ? 0 : 150;
      StereoResult result;
      const DirtyMemory dirty(0xEE);
      ASSERT_EQ(result.match(pool.get(), input, mode, kind), POK);
      EXPECT_GE(result.shareCorrect(scene, input.rowRanges), 0.9)
          << "mode " << mode << ", kind " << kind << ", ranged " << ranged;
    }
  }
}

TEST(StereoModes, SmallImagesAndMissingMemoryGiveCodes) {
  for (const int mode : {STEREO_MODE_BLOCK, STEREO_MODE_CROSS, STEREO_MODE_MULTI_SCALE}) {
    StereoResult result;
    EXPECT_EQ(result.match(nullptr, TwoPlaneScene({6, 6}, 1, 2).input(), mode), mode == 5 ? PERR_INVALID_ARG : POK);
    const TwoPlaneScene scene({64, 36}, 2, 5);
    // A new result for each call keeps buffers of an earlier attempt from hiding a failed
    // allocation.
    ExpectAllocationFailuresReported([&] { return StereoResult().match(nullptr, scene.input(), mode); });
  }
}

/// The sub-pixel winner and its best rival, from directly summed windows.
std::pair<double, double> Decide(const std::vector<int>& sums, DisparityRange range) {
  // Ties go to the first index, which is the largest disparity.
  const int index = std::ranges::min_element(sums) - sums.begin(), best = sums[index];
  double disparity = range.maxDisparity() - index;
  int rival = INT32_MAX;
  // The direct neighbours of the winner are no rivals, since they belong to the same minimum.
  for (int i = 0; i < std::ssize(sums); ++i) rival = std::abs(i - index) > 1 ? std::min(rival, sums[i]) : rival;
  if (index > 0 && index + 1 < std::ssize(sums)) {
    // With sums of 30, 10 and 20 the shift is (20 - 30) / (2 * (30 - 10)) = -0.25, toward the
    // cheaper neighbour at the next lower disparity. The divisor cannot be 0: the winner is the
    // first minimum, so the sum before it is larger.
    disparity += (sums[index + 1] - sums[index - 1]) / (2.0 * (std::max(sums[index + 1], sums[index - 1]) - best));
  }
  return {disparity, 1.0 * rival / best};
}

TEST(BlockMatching, WindowsAreThoseSummedDirectly) {
  const Owned<TaskPool> pool = TaskPool_CreateOwned(4);
  constexpr Size kSize{37, 21};
  const BlockMatchParam param{.range = {-3, 20}, .window = 5, .uniquenessRatio = 10};
  // The search reads from 16 columns left of the image to 3 right of it, so the right image is a
  // crop with that much real data around it.
  const auto left = RandomPlane(37, 21, 1, 0, 62), padded = RandomPlane(16 + 37 + 3, 21, 2, 0, 62);
  const View<uint8_t> right = padded.crop({16, 0, 16 + 37, 21});
  ForFrameAndDiamond(kSize, [&](const StereoRegion& region) {
    StereoWorkingMaps maps;
    ASSERT_EQ(maps.allocate(kSize), POK);
    ASSERT_EQ(Stereo_BlockMatchB(pool.get(), nullptr, region, left, right, param, maps), POK);
    int halved = 0;
    ForEachPixel(region, [&](int x, int y) {
      std::vector<int> sums(20);
      int texture = 0;
      for (int v = y - 2; v <= y + 2; ++v) {
        for (int u = x - 2; u <= x + 2; ++u) {
          // Pixels outside the region add nothing to the sums, yet the texture is still divided by
          // the full 25 below.
          if (!Contains(region, u, v)) continue;
          for (int i = 0; i < 20; ++i) sums[i] += std::abs(left.at(u, v) - right.at(u - 16 + i, v));
          texture += std::abs(left.at(u, v) - 31);
        }
      }
      const auto [disparity, margin] = Decide(sums, param.range);
      // Leaves room for rounding up to the next sixteenth.
      EXPECT_NEAR(maps.winner.at(x, y), 16 * disparity + 0.5, 0.6);
      EXPECT_NEAR(maps.texture.at(x, y), texture / 25.0, 0.5);
      // A ratio of 10 asks for a rival more than 10 percent costlier. The marker is the minimum of
      // -3 in sixteenths, -48, less 16.
      EXPECT_EQ(maps.checked.at(x, y), margin > 1.1 ? maps.winner.at(x, y) : -64);
      halved += maps.uniqueness.at(x, y) == kFullConfidence / 2;
    });
    EXPECT_GT(halved, 0);
    // The corner lies outside the diamond and gets the marker for that, and in the full frame it
    // must not.
    EXPECT_EQ(maps.checked.at(0, 0) == -3 * 16 - 256, region.isRanged());
  });
}

TEST(BlockMatching, CrossesAreThoseSummedDirectly) {
  const Owned<TaskPool> pool = TaskPool_CreateOwned(4);
  constexpr Size kSize{31, 23};
  constexpr DisparityRange kRange{-2, 16};
  const auto guide = RandomPlane<Pixel3>(31, 23, 1, 100, 124);
  ForFrameAndDiamond(kSize, [&](const StereoRegion& region) {
    SupportArms arms;
    StereoWorkingMaps maps;
    ASSERT_EQ(maps.allocate(kSize), POK);
    ASSERT_EQ(Stereo_BuildCrossArms(nullptr, nullptr, region, guide, arms), POK);
    const CostVolume original = RandomCosts(region, 16, 158);
    // The same region and count give the same random costs, so this equals the original, which is
    // kept because matching replaces the costs by their means. A largest value of 0 makes the
    // first pass start as zeros.
    CostVolume costs = RandomCosts(region, 16, 158), firstPass = RandomCosts(region, 16, 0);
    ASSERT_EQ(Stereo_BlockMatchD(pool.get(), costs, arms, kRange, maps), POK);

    const auto average = [&](const CostVolume& in, int x, int y, bool rowsFirst, uint8_t* means) {
      std::vector<int> sums(16);
      int area = 0;
      ForEachPixel(region, [&](int u, int v) {
        // Rows first, the vertical arms of (x, y) choose the rows and each row spans the
        // horizontal arms of its pixel in column x. Otherwise the horizontal arms choose the
        // columns, each with its own vertical arms.
        const Point across{x, rowsFirst ? v : y}, down{rowsFirst ? x : u, y};
        if (!Contains(region, across.x, across.y) || !Contains(region, down.x, down.y)) return;
        if (u < x - arms.left.at(x, across.y) || u > x + arms.right.at(x, across.y)) return;
        if (v < y - arms.up.at(down.x, y) || v > y + arms.down.at(down.x, y)) return;
        for (int i = 0; i < 16; ++i) sums[i] += in.pixel(u, v)[i];
        ++area;
      });
      // Rounds to nearest through a float reciprocal; the means are compared for equality below,
      // so the arithmetic matters. The area is at least 1, the pixel itself.
      for (int i = 0; i < 16; ++i) means[i] = (sums[i] + area / 2) * (1.0f / area);
      return sums;
    };
    // The first pass has to be finished everywhere before the second, which reads the means of
    // neighbours.
    ForEachPixel(region, [&](int x, int y) { average(original, x, y, true, firstPass.pixel(x, y)); });
    ForEachPixel(region, [&](int x, int y) {
      uint8_t means[16];
      const auto [disparity, margin] = Decide(average(firstPass, x, y, false, means), kRange);
      EXPECT_TRUE(std::equal(means, means + 16, costs.pixel(x, y)));
      EXPECT_NEAR(maps.checked.at(x, y), 16 * disparity + 0.5, 0.6);
      EXPECT_EQ(maps.uniqueness.at(x, y), margin > 1.08 ? kFullConfidence : 0);
    });
  });
}

TEST(StereoPreparation, GradientsAndPyramidsMatchOpenCV) {
  const auto gray = RandomPlane(21, 9, 1, 100, 130);
  const TestPlane<int16_t> gradient(21, 9), mean(21, 9);
  const TestPlane<uint8_t> clipped(21, 9);
  cv::Mat expected;
  cv::Sobel(AsCvMat(gray), expected, CV_16S, 1, 0);
  Stereo_SobelXS16(nullptr, gray, gradient);
  EXPECT_TRUE(AreNear(AsCvMat(gradient), expected));
  Stereo_PrefilterXSobel(nullptr, gray, clipped, 31);
  // Negative values saturate to 0 in the conversion, so a gradient of -40 gives 0, 0 gives 31 and
  // 50 gives 62.
  cv::Mat(cv::min(expected + 31, 62)).convertTo(expected, CV_8U);
  EXPECT_TRUE(AreNear(AsCvMat(clipped), expected));

  ASSERT_EQ(Stereo_BoxMeanS16(nullptr, gradient, mean, 2), POK);
  cv::boxFilter(AsCvMat(gradient), expected, CV_32S, {5, 5}, {-1, -1}, false, cv::BORDER_REPLICATE);
  // Integer division drops the fraction toward zero, so a sum of -49 gives -1.
  ForEachPixel({gray.size()}, [&](int x, int y) { EXPECT_EQ(mean.at(x, y), expected.at<int32_t>(y, x) / 25); });

  for (const int width : {21, 22}) {
    const auto colour = RandomPlane<Pixel3>(width, 9, 2);
    const TestPlane<Pixel3> half(width / 2, 4);
    ASSERT_EQ(Stereo_PyrDownBgr(nullptr, colour, half), POK);
    // The reference takes 21 columns for both widths, so column 22 of the wider image must have no
    // influence. The clone detaches them from that column, and OpenCV's rounded-up result is then
    // cropped to the rounded-down size.
    cv::pyrDown(AsCvMat(colour).colRange(0, 21).clone(), expected, {}, cv::BORDER_REPLICATE);
    EXPECT_TRUE(AreNear(AsCvMat(half), expected(cv::Rect(0, 0, width / 2, 4))));
  }
}

}  // namespace
}  // namespace zeph::test
