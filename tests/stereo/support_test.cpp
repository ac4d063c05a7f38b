/*
 * Checks the support windows and the steps that sum over them against slow direct versions.
 * ArmsOfPatchyGuide builds the four arm lengths of each pixel from a synthetic colour guide, and
 * WalkArm confirms them. The cost, texture and rejection tests then take such arms as given and
 * add up every window pixel by pixel. Most tests run through ForFrameAndDiamond, so that region
 * borders are covered too.
 */
#include <opencv2/imgproc.hpp>

#include "fixtures.h"
#include "stereo/support/cross_cost.h"
#include "stereo/support/window_checks.h"

namespace zeph::test {
namespace {

/// Slow ramps with noise and a few hard edges: every rule ends some arms, and some reach their full length.
SupportArms ArmsOfPatchyGuide(const StereoRegion& region, TestPlane<Pixel3>& guide) {
  std::minstd_rand random(5);
  ForEachPixel({region.size}, [&](int x, int y) {
    // Noise appears only in columns 71 to 89 of every 90. The third channel jumps by 20 each time
    // x + y passes a multiple of 110, just enough to end an arm.
    const int noise = x % 90 > 70 ? random() % 24 : 0;
    guide.at(x, y) = {uint8_t(x * x / 300), uint8_t(y * y / 150 + noise), uint8_t((x + y) / 110 * 20)};
  });
  SupportArms arms;
  EXPECT_EQ(Stereo_BuildCrossArms(nullptr, nullptr, region, guide, arms), POK);
  return arms;
}

// Counts the steps that can be taken from a pixel, 33 at most. Up to step 17 the colour may differ
// from the start by less than 20, beyond that by less than 8, and neighbouring steps must differ
// by less than 20. If the difference from the start is 10 throughout, the arm ends at 17.
int WalkArm(const StereoRegion& region, ConstView<Pixel3> guide, int x, int y, Point direction) {
  const auto colour = [&](int step) { return guide.at(x + step * direction.x, y + step * direction.y); };
  const auto distance = [](Pixel3 a, Pixel3 b) {
    return std::max({std::abs(a[0] - b[0]), std::abs(a[1] - b[1]), std::abs(a[2] - b[2])});
  };
  int step = 1;
  // The region test has to come first, since the colours are read only if it passes.
  while (step < 34 && Contains(region, x + step * direction.x, y + step * direction.y) &&
         distance(colour(step), colour(0)) < (step <= 17 ? 20 : 8) && distance(colour(step), colour(step - 1)) < 20) {
    ++step;
  }
  return step - 1;
}

TEST(StereoSupport, ArmsAreThoseOfAPlainWalk) {
  ForFrameAndDiamond({150, 90}, [](const StereoRegion& region) {
    TestPlane<Pixel3> guide(150, 90);
    const SupportArms arms = ArmsOfPatchyGuide(region, guide);
    const Point directions[] = {{-1, 0}, {1, 0}, {0, -1}, {0, 1}};
    // This visits the whole frame, not just the region, because pixels outside the region must
    // have arms of length 0.
    ForEachPixel({region.size}, [&](int x, int y) {
      for (int arm = 0; arm < 4; ++arm) {
        const int expected = Contains(region, x, y) ? WalkArm(region, guide, x, y, directions[arm]) : 0;
        ASSERT_EQ(arms.planes()[arm].at(x, y), expected) << x << ", " << y << ", arm " << arm;
      }
    });
  });
}

TEST(StereoSupport, RaisedArmsStayInTheRegion) {
  ForFrameAndDiamond({20, 16}, [](const StereoRegion& region) {
    SupportArms none, raised;
    ASSERT_EQ(none.allocate(region.size), POK);
    // All arms start at 0, so a length of 1 afterwards can only come from the raising.
    for (const View<uint8_t> plane : none.planes()) View_Fill(plane, 0);
    const bool ranged = region.isRanged();
    ASSERT_EQ(ranged ? Stereo_EnforceMinArmsRows(nullptr, nullptr, region, none, 1, raised)
                     : Stereo_EnforceMinArms(nullptr, nullptr, none, 1, raised),
              POK);
    ForEachPixel(region, [&](int x, int y) {
      const bool sides = Contains(region, x - 1, y) && Contains(region, x + 1, y);
      const bool above = Contains(region, x, y - 1), below = Contains(region, x, y + 1);
      // The flags double as expected lengths, 1 or 0. With row ranges a horizontal pair needs both
      // side neighbours and each vertical arm only its own; without them all four neighbours must
      // exist.
      EXPECT_EQ(raised.left.at(x, y), ranged ? sides : sides && above && below);
      EXPECT_EQ(raised.down.at(x, y), ranged ? below : sides && above && below);
    });
  });
}

void ExpectDirectlySummedMeans(TaskPool* pool, const StereoRegion& region, const SupportArms& arms, int count) {
  const CostVolume costs = RandomCosts(region, count, 158);
  // The same arguments must give the same random costs, as the means are computed in place and the
  // first volume serves as the untouched original.
  CostVolume means = RandomCosts(region, count, 158);
  ASSERT_EQ(Stereo_AggregateCrossCost(pool, nullptr, means, arms, means), POK);
  ForEachPixel(region, [&](int x, int y) {
    // Direct summing is slow, so only one pixel in 29 along each row is checked, with an index
    // that varies with the position.
    if ((x + 7 * y) % 29 != 0) return;
    const int index = (x + y) % count;
    int sum = 0, pixels = 0;
    // The window is made of columns: the horizontal arms of the pixel choose them, and each
    // extends by its own vertical arms in row y.
    for (int u = x - arms.left.at(x, y); u <= x + arms.right.at(x, y); ++u) {
      for (int v = y - arms.up.at(u, y); v <= y + arms.down.at(u, y); ++v, ++pixels) sum += costs.pixel(u, v)[index];
    }
    // Adding half the count rounds to nearest: a sum of 10 over 4 pixels becomes 12 / 4 = 3.
    sum += pixels / 2;
    // Full groups of eight indices are expected to use a float reciprocal, which can truncate
    // differently from a division. Of 44 indices the first 40 follow that path and the last 4 the
    // integer one.
    const int expected = index < count / 8 * 8 ? int(float(sum) * (1.0f / float(pixels))) : sum / pixels;
    ASSERT_EQ(means.pixel(x, y)[index], expected) << x << ", " << y << ", index " << index;
  });
}

TEST(StereoSupport, CostMeansAreThoseOfDirectlySummedWindows) {
  const Owned<TaskPool> pool = TaskPool_CreateOwned(3);
  ForFrameAndDiamond({280, 100}, [&](const StereoRegion& region) {
    TestPlane<Pixel3> guide(280, 100);
    ExpectDirectlySummedMeans(pool.get(), region, ArmsOfPatchyGuide(region, guide), 44);
  });
}

TEST(StereoSupport, RunningSumsMayWrapOnAFlatGuide) {
  // On a flat guide only the border and the length limit end an arm. Costs of up to 158 over 1000
  // rows can reach 158,000, more than a 16-bit column sum holds. A segment of at most 67 rows
  // stays within 10,586, so the difference of two wrapped sums is still exact.
  for (const Size size : {Size{1100, 68}, Size{9, 1000}}) {
    TestPlane<Pixel3> flat(size.width, size.height);
    SupportArms arms;
    ASSERT_EQ(Stereo_BuildCrossArms(nullptr, nullptr, {size}, flat, arms), POK);
    ExpectDirectlySummedMeans(nullptr, {size}, arms, 8);
  }
}

TEST(StereoSupport, ColumnPrefixStartsAtTheTopOfEachColumn) {
  ForFrameAndDiamond({20, 16}, [](const StereoRegion& region) {
    const CostVolume costs = RandomCosts(region, 16, 158);
    StereoVolume<uint16_t> sums;
    ASSERT_EQ(Stereo_ColumnPrefixCost(nullptr, costs, sums), POK);
    ForEachPixel(region, [&](int x, int y) {
      // The sum restarts where the pixel above is outside the region. Sixteen rows of at most 158
      // give 2528, so nothing wraps here.
      EXPECT_EQ(sums.pixel(x, y)[9], costs.pixel(x, y)[9] + (Contains(region, x, y - 1) ? sums.pixel(x, y - 1)[9] : 0));
    });
  });
}

/// The sum and the count over the horizontal segments along a pixel's vertical one.
std::pair<int, int> SumRowFirst(const cv::Mat_<uint8_t>& plane, const SupportArms& arms, int x, int y, int shrink) {
  // Shortened arms stop at 0, so the window keeps at least the pixel itself and the count is never
  // zero.
  const auto arm = [&](const Plane<uint8_t>& lengths, int v) { return std::max(lengths.at(x, v) - shrink, 0); };
  int sum = 0, pixels = 0;
  // Here the vertical arms pick the rows and each row extends by its own horizontal arms, the
  // reverse of the order used for the cost means. The two windows can differ in shape.
  for (int v = y - arm(arms.up, y); v <= y + arm(arms.down, y); ++v) {
    for (int u = x - arm(arms.left, v); u <= x + arm(arms.right, v); ++u, ++pixels) sum += plane(v, u);
  }
  return {sum, pixels};
}

TEST(StereoSupport, TextureAndNearRejectionFollowDirectlySummedWindows) {
  ForFrameAndDiamond({100, 50}, [](const StereoRegion& region) {
    TestPlane<Pixel3> guide(100, 50);
    const SupportArms arms = ArmsOfPatchyGuide(region, guide);
    const auto gray = RandomPlane(100, 50, 1, 0, 15);
    TestPlane<uint8_t> texture(100, 50);
    ASSERT_EQ(Stereo_ComputeSupportTexture(nullptr, nullptr, region, gray, arms, texture), POK);
    cv::Mat sobel;
    cv::Sobel(AsCvMat(gray), sobel, CV_16S, 1, 0);
    cv::Mat_<uint8_t> gradient = cv::Mat(cv::min(cv::abs(sobel), 31));
    gradient.setTo(0, gradient < 3);
    // Sobel mirrors the image at its border, which makes the gradient 0 in the outer columns. The
    // expected value there is the cap of 31, so it is set by hand.
    for (const int side : {0, 99}) gradient.col(side) = 31;

    // Far pixels grow denser to the right. The one very near pixel must not stretch the range.
    const cv::Mat_<uint8_t> chance = AsCvMat(RandomPlane(100, 50, 2, 0, 150)).clone();
    cv::Mat_<uint8_t> isFar(50, 100);
    cv::Mat_<int16_t> disparity(50, 100);
    ForEachPixel({region.size}, [&](int x, int y) {
      isFar(y, x) = chance(y, x) < x;
      disparity(y, x) = !isFar(y, x) ? 160 : y % 2 ? 32 : -96;
    });
    disparity(25, 20) = 900, isFar(25, 20) = 0;
    // Rejection overwrites the disparities in place, so the values to be kept are saved first.
    const cv::Mat_<int16_t> before = disparity.clone();
    ASSERT_EQ(Stereo_RejectUnsupportedNear(nullptr, nullptr, region, AsView<int16_t>(disparity), arms, {-4, 64}, 0.3f),
              POK);

    ForEachPixel(region, [&](int x, int y) {
      // Texture is averaged over arms shortened by 2, while the far share below uses their full
      // length.
      const auto [sum, pixels] = SumRowFirst(gradient, arms, x, y, 2);
      ASSERT_EQ(texture.at(x, y), (sum + pixels / 2) / pixels) << x << ", " << y;
      const auto [far, all] = SumRowFirst(isFar, arms, x, y, 0);
      // The share of 0.3 is tested in whole numbers: with 10 pixels in the window, 3 far ones keep
      // a near pixel and 4 reject it. Far pixels are never changed.
      ASSERT_EQ(disparity(y, x), !isFar(y, x) && 10 * far > 3 * all ? -144 : before(y, x)) << x << ", " << y;
    });
  });
}

}  // namespace
}  // namespace zeph::test
