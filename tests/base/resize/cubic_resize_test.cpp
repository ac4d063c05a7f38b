/*
 * Checks the cubic plane resize against a direct floating-point evaluation of the kernel, with and
 * without a thread pool, and pins the integer weights. `ReferenceResize` weighs 4 x 4 source
 * pixels by `Kernel` for each output pixel.
 */
#include "base/resize/cubic_resize.h"

#include <cmath>

#include "base/border.h"
#include "support/images.h"
#include "support/platform_hooks.h"

namespace zeph::test {
namespace {

// Cubic convolution with a = -0.5. It holds for distances up to 2 and is not cut to zero beyond,
// so callers must stay within that range.
double Kernel(double distance) {
  const double s = std::abs(distance);
  return s <= 1 ? 1.5 * s * s * s - 2.5 * s * s + 1 : -0.5 * s * s * s + 2.5 * s * s - 4 * s + 2;
}

cv::Mat ReferenceResize(ConstView<uint8_t> src, Size size) {
  cv::Mat_<uint8_t> out(size.height, size.width);
  out.forEach([&](uint8_t& pixel, const int* at) {
    // Corners are aligned, without a half-pixel offset: from 37 to 74 columns, output column 3
    // lies at 1.5 and uses columns 0 to 3.
    const double x = 1.0 * at[1] * src.width / size.width, y = 1.0 * at[0] * src.height / size.height;
    double sum = 0;
    for (int j = static_cast<int>(y) - 1; j <= static_cast<int>(y) + 2; ++j) {
      for (int i = static_cast<int>(x) - 1; i <= static_cast<int>(x) + 2; ++i) {
        sum += Kernel(x - i) * Kernel(y - j) * src.at(Border_Replicate(i, src.width), Border_Replicate(j, src.height));
      }
    }
    pixel = cv::saturate_cast<uint8_t>(sum);
  });
  return out;
}

TEST(CubicResize, FollowsTheKernelInEveryBand) {
  const auto pool = TaskPool_CreateOwned(4);
  // Levels from 40 to 215 leave 40 at either end for the overshoot of the negative weights.
  const auto src = RandomPlane(37, 24, 1, 40, 215);
  for (const Size size : {Size{74, 48}, Size{37, 24}, Size{50, 112}, Size{9, 5}}) {
    const TestPlane<uint8_t> dst(size.width, size.height);
    ASSERT_EQ(Resize_U8Plane(nullptr, src, dst, pool.get()), POK);
    EXPECT_TRUE(AreNear(AsCvMat(dst), ReferenceResize(src, size), size.width == 74 ? 1 : 2)) << size.width;
    EXPECT_TRUE(dst.paddingIntact());
    ExpectAllocationFailuresReported([&] { return Resize_U8Plane(nullptr, src, dst, nullptr); });
  }
  EXPECT_EQ(Resize_U8Plane(nullptr, RandomPlane(4, 4, 1), TestPlane<uint8_t>(8, 8), nullptr), PERR_INVALID_ARG);
}

TEST(CubicResize, NegativeWeightsRoundTowardZero) {
  // In 1024ths the exact weights at position 0.25 are -72, 888, 232 and -24. The negative ones
  // come out one unit nearer to zero, so the sum is 1026.
  EXPECT_EQ(ImgResize_MapCubic(1, 1, 4).weights, (std::array<int16_t, 4>{-71, 888, 232, -23}));
  EXPECT_EQ(ImgResize_MapCubic(2, 1, 4).weights, (std::array<int16_t, 4>{-63, 576, 576, -63}));
}

}  // namespace
}  // namespace zeph::test
