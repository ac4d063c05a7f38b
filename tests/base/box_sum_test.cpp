#include "base/box_sum.h"

#include "support/plane_cases.h"

namespace zeph::test {
namespace {

template <typename SampleAt>
uint32_t WindowSum(Size size, int x, int y, int radius, const SampleAt& sampleAt) {
  uint32_t sum = 0;
  for (int v = y - radius; v <= y + radius; ++v) {
    for (int u = x - radius; u <= x + radius; ++u)
      sum += sampleAt(Border_Replicate(u, size.width), Border_Replicate(v, size.height));
  }
  return sum;
}

TEST(BoxSum, MeansRoundOrTruncateTheWindowSum) {
  ForEachPlaneCase([](TaskPool*, View<uint8_t> src, View<uint8_t> dst) {
    for (const int radius : {0, 1, 5, 6}) {
      for (const BoxRounding rounding : {BoxRounding::kNearest, BoxRounding::kTruncate}) {
        ASSERT_EQ(BoxMean_Rows(src, dst, radius, rounding, {0, src.height / 2}), POK);
        ASSERT_EQ(BoxMean_Rows(src, dst, radius, rounding, {src.height / 2, src.height}), POK);
        EXPECT_TRUE(FollowsRule(dst, [&](int x, int y) {
          const uint32_t sum = WindowSum(src.size(), x, y, radius, [&](int u, int v) { return src.at(u, v); });
          const uint32_t reciprocal = 4194304 / ((2 * radius + 1) * (2 * radius + 1));
          return (sum * reciprocal + (rounding == BoxRounding::kNearest ? 2097152 : 0)) >> 22;
        })) << radius;
      }
    }
  });
}

TEST(BoxSum, SumsWideSamplesAndProducts) {
  const auto wide = RandomPlane<uint16_t>(37, 9, 1);
  const auto a = RandomPlane(37, 9, 2), b = RandomPlane(37, 9, 3);
  BoxSum<uint32_t> wideBox, productBox;
  ASSERT_EQ(wideBox.allocate(37, 2), POK);
  ASSERT_EQ(productBox.allocate(37, 2), POK);
  for (int y = 3; y < 9; ++y) {
    const uint32_t* sums = BoxSum_Advance(wideBox, y, y == 3, 9, [&](int row) { return wide.row(row); });
    const uint32_t* products = BoxSum_Advance(productBox, y, y == 3, 9, [&](int row) {
      return RowProduct{a.row(row), b.row(row)};
    });
    for (int x = 0; x < 37; ++x) {
      ASSERT_EQ(sums[x], WindowSum(a.size(), x, y, 2, [&](int u, int v) { return wide.at(u, v); }));
      ASSERT_EQ(products[x], WindowSum(a.size(), x, y, 2, [&](int u, int v) { return a.at(u, v) * b.at(u, v); }));
    }
  }
}

}  // namespace
}  // namespace zeph::test
