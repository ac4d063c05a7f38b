/*
 * Tests a small separable filter, at equal size and at double size, against its formula. The
 * destination sets the period: samples past one edge wrap to the other, and positions inside the
 * period but beyond the source read 128. The output is made in two row ranges, which must join
 * without a seam.
 */
#include "engine/image/filters/two_tap.h"

#include "support/plane_cases.h"

namespace zeph::test {
namespace {

TEST(TwoTap, IsPeriodicOverTheDestinationAndLevelBeyondTheSource) {
  const auto src = RandomPlane(37, 10, 1);
  for (const int scale : {1, 2}) {
    for (const Size period : {Size{37, 10}, {40, 12}, {20, 6}, {1, 2}}) {
      const TestPlane<uint8_t> dst(scale * period.width, scale * period.height);
      const auto filter = scale == 1 ? TwoTapFilter_Q9 : TwoTapFilter_Q9Dual;
      ASSERT_EQ(filter(src, dst, 128, {0, 2}), POK);
      // For a destination of two rows this range is empty and must still succeed.
      ASSERT_EQ(filter(src, dst, 128, {2, dst.height}), POK);
      const auto sample = [&](int x, int y) {
        x = (x + period.width) % period.width;
        y = (y + period.height) % period.height;
        return src.contains(x, y) ? src.at(x, y) : 128;
      };
      // Both rows sum to 512, so the weights in two dimensions sum to 2^18, which the shift
      // removes. The negative tap can overshoot, hence the clamp.
      constexpr int kTaps[2][3] = {{-93, 605, 0}, {0, 162, 350}};
      EXPECT_TRUE(FollowsRule(dst,
                              [&](int x, int y) {
                                int sum = 0;
                                for (int i = 0; i < 9; ++i) {
                                  sum += kTaps[x % scale][i % 3] * kTaps[y % scale][i / 3] *
                                         sample(x / scale + i % 3 - 1, y / scale + i / 3 - 1);
                                }
                                return std::clamp(sum >> 18, 0, 255);
                              }))
          << scale << " " << period.width;
      EXPECT_TRUE(dst.paddingIntact());
    }
  }
}

}  // namespace
}  // namespace zeph::test
