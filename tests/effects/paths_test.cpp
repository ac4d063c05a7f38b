// The walks along arcs skip their bounds checks where a pixel's path is known to stay inside: no sample may then fall
// outside, wherever the centre lies.
#include <gtest/gtest.h>

#include <random>

#include "effects/toolkit/arcs.h"

namespace zeph {
namespace {

TEST(SmearPaths, StayInsideOnlyWithRoomForTheReachAndTheRounding) {
  constexpr Size kImage{100, 80};
  const float notANumber = std::numeric_limits<float>::quiet_NaN();
  for (const auto& [centre, x, y, reach, inside] : {
           std::tuple{Point{50, 40}, 50, 40, 30.0f, true},
           {Point{50, 40}, 50, 40, 37.0f, false},  // within two pixels of the bottom
           {Point{50, 40}, 3, 40, 0.0f, true},
           {Point{50, 40}, 2, 40, 0.0f, false},
           {Point{50, 40}, 50, 40, notANumber, false},
           {Point{-2000000000, 40}, 50, 40, 1.0f, false},  // rounding of such coordinates spans many pixels
       }) {
    EXPECT_EQ(Smear_StaysInside(kImage, x, y, Polar(centre, x, y), reach, 10), inside) << x << " " << reach;
  }
}

TEST(SmearPaths, NoSampleLeavesThePicture) {
  constexpr Size kImage{300, 200};
  std::mt19937 random(7);
  const auto uniform = [&](float low, float high) { return std::uniform_real_distribution<float>(low, high)(random); };
  int64_t samples = 0, outside = 0;
  const auto visit = [&](int sampleX, int sampleY) {
    ++samples;
    outside += sampleX < 0 || sampleY < 0 || sampleX >= kImage.width || sampleY >= kImage.height;
  };
  for (const Point centre : {Point{150, 100}, Point{0, 199}, Point{-700, 50}, Point{1000000, -3000000}}) {
    for (int path = 0; path < 4000; ++path) {
      const int x = static_cast<int>(uniform(0, kImage.width)), y = static_cast<int>(uniform(0, kImage.height));
      const Polar pixel(centre, x, y);
      const float angle = uniform(0, 0.3f);
      const int stride = 1 + path % 4;
      Arc_Walk(kImage, x, y, pixel, angle, stride, visit);
      Arc_WalkMirrored(kImage, x, y, pixel, angle, stride, visit);
    }
  }
  EXPECT_GT(samples, 1000000);
  EXPECT_EQ(outside, 0);
}

}  // namespace
}  // namespace zeph
