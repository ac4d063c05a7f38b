/*
 * Pins how `SaturateCast` truncates and clamps at the edges of its target types.
 */
#include "base/numeric.h"

#include <gtest/gtest.h>

#include <cmath>

namespace zeph::test {
namespace {

TEST(SaturateCast, TruncatesLimitsAndMapsNanToZero) {
  const std::pair<float, int32_t> cases[] = {
      {2.9f, 2}, {-2.9f, -2}, {NAN, 0}, {2147483648.f, INT32_MAX}, {-INFINITY, INT32_MIN}, {2147483520.f, 2147483520}};
  // 2147483520 is the largest float below 2^31 and must pass unchanged, while 2^31 itself is
  // clamped.
  for (const auto& [value, expected] : cases) EXPECT_EQ(SaturateCast<int32_t>(value), expected) << value;
  EXPECT_EQ(SaturateCast<uint8_t>(-0.5), 0);
  EXPECT_EQ(SaturateCast<uint8_t>(-1), 0);
  EXPECT_EQ(SaturateCast<int16_t>(UINT32_MAX), INT16_MAX);
  // A plain conversion would turn -3 into a huge unsigned number.
  EXPECT_EQ(SaturateCast<uint64_t>(int8_t{-3}), 0u);
}

}  // namespace
}  // namespace zeph::test
