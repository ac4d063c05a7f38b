/*
 * Checks perspective warps of single planes and of images with chroma, by nearest or bilinear
 * sampling, against OpenCV or positions worked out by hand. The direction of the homography
 * depends on the function: `Rectify_WarpGray` and `Rectify_WarpPlane32` take it from destination
 * to source, `Rectify_WarpGrayPadded` and `Rectify_WarpPerspective` from source to destination.
 * Passing the same matrix to both kinds gives opposite movements.
 */
#include "calib/resample/warp.h"

#include <opencv2/imgproc.hpp>

#include "base/plane_image.h"
#include "engine/image/mat_views.h"
#include "support/images.h"
#include "support/platform_hooks.h"

namespace zeph::test {
namespace {

constexpr Mat3D kSlightTurn{1.004, -0.02, 1.3, 0.021, 0.997, -2.6, 1e-5, -2e-5, 1};

constexpr Mat3D Shift(double x, double y) { return {1, 0, x, 0, 1, y, 0, 0, 1}; }

TEST(Warp, NearestFloorsThePositionAndLeavesZeroOutside) {
  const auto pool = TaskPool_CreateOwned(2);
  for (const Size size : {Size{401, 150}, Size{90, 720}}) {
    TestPlane<int32_t> src(size.width, size.height), dst(size.width, size.height);
    // Pixels are numbered from 1, so a 0 in the output can only mean that nothing was sampled.
    // Taking 1 off again turns that into -1.
    for (int i = 0; i < size.width * size.height; ++i) src.at(i % size.width, i / size.width) = i + 1;
    ASSERT_EQ(Rectify_WarpPlane32(pool.get(), src, dst, kSlightTurn, WarpSampling::kNearest), POK);
    for (int i = 0; i < size.width * size.height; ++i) {
      const int x = i % size.width, y = i / size.width, from = dst.at(x, y) - 1;
      const auto [u, v, w] = Mat3_MulVec<double>(kSlightTurn, {1. * x, 1. * y, 1});
      if (from < 0) {
        // A pixel may stay empty only if its source position is outside the plane or less than 3
        // pixels from its edge.
        ASSERT_LT(std::min({u / w, v / w, size.width - u / w, size.height - v / w}), 3) << x << ' ' << y;
      } else {
        // A floored position plus a half is at most 0.5 from the true one, and 0.1 is slack.
        // Rounding would fail: 10.8 taken as 11 gives 11.5, which is 0.7 away.
        ASSERT_NEAR(from % size.width + 0.5, u / w, 0.6);
        ASSERT_NEAR(from / size.width + 0.5, v / w, 0.6);
      }
    }
    EXPECT_TRUE(dst.paddingIntact());
  }
}

TEST(Warp, ThePaddedWarpMatchesOpenCVUpToTheEdges) {
  cv::Mat src, expected;
  cv::resize(AsCvMat(RandomPlane(12, 9, 1)), src, {203, 150}, 0, 0, cv::INTER_CUBIC);
  cv::warpPerspective(src, expected, cv::Matx33d(kSlightTurn.data()), src.size(), cv::INTER_LINEAR,
                      cv::BORDER_REFLECT_101);
  TestPlane<uint8_t> dst(src.cols, src.rows);
  ExpectAllocationFailuresReported(
      [&] { return Rectify_WarpGrayPadded(nullptr, nullptr, AsView(src), dst, kSlightTurn, IMB_REFLECT_101); });
  EXPECT_TRUE(AreNear(AsCvMat(dst), expected, 4));
}

TEST(Warp, NearShiftsSnapToWholePixels) {
  const auto src = RandomPlane(40, 30, 1);
  // Bilinear sampling is requested, yet the result must be an unblended copy: 0.4 moves nothing,
  // and (-3.2, 1.6) reads from (x - 3, y + 2). A shift of 50 leaves the 40 wide plane empty.
  for (const cv::Point2d& shift : {cv::Point2d{0.4, 0}, {-3.2, 1.6}, {50, 0}}) {
    TestPlane<uint8_t> dst(40, 30);
    ASSERT_EQ(Rectify_WarpGray(nullptr, src, dst, Shift(shift.x, shift.y), WarpSampling::kBilinear), POK);
    cv::Mat expected;
    cv::warpAffine(AsCvMat(src), expected, cv::Matx23d(1, 0, -shift.x, 0, 1, -shift.y), {40, 30}, cv::INTER_NEAREST);
    EXPECT_TRUE(AreNear(AsCvMat(dst), expected));
  }
}

TEST(Warp, ChromaFollowsTheLuma) {
  constexpr Mat3D kDouble{2, 0, 0, 0, 2, 0, 0, 0, 1};
  TestImage src(PIXEL_NV21, 48, 32), dst(PIXEL_NV21, 48, 32);
  src.fillRandom(1);
  ASSERT_EQ(Rectify_WarpPerspective(nullptr, src, dst, kDouble, WarpSampling::kNearest), POK);
  EXPECT_EQ(dst.plane(0).at(23, 13), src.plane(0).at(11, 6));
  // The luma above comes from (11.5, 6.5) and is floored to (11, 6). This chroma comes from (5.5,
  // 3), and there the half goes up to 6.
  EXPECT_EQ(dst.plane(1).as<Pixel2>().at(11, 6), src.plane(1).as<Pixel2>().at(6, 3));

  const auto pairs = RandomPlane<Pixel2>(48, 32, 2), warpedPairs = RandomPlane<Pixel2>(48, 32, 3);
  PlaneImage full{}, warped{};
  PlaneImage_InitTwoPlane(full, src.plane(0), pairs.as<uint8_t>());
  PlaneImage_InitTwoPlane(warped, dst.plane(0), warpedPairs.as<uint8_t>());
  ASSERT_EQ(Rectify_WarpPerspective(nullptr, full, warped, kDouble, WarpSampling::kBilinear), POK);
  // Here chroma has the luma's full size, and x = 23 falls at 11.5, halfway between two pairs. The
  // mean is rounded up at a half.
  EXPECT_EQ(warpedPairs.at(23, 12)[1], (pairs.at(11, 6)[1] + pairs.at(12, 6)[1] + 1) / 2);
}

TEST(Warp, WildTransformsStayInBoundsAndMismatchesAreRefused) {
  cv::RNG random(1);
  for (int i = 0; i < 400; ++i) {
    const Size size{random.uniform(1, 70), random.uniform(1, 70)};
    Mat3D homography = Mat3_Identity<double>();
    for (double& entry : homography) entry += random.gaussian(std::pow(10, random.uniform(-5, 1)));
    // The cycles of 8 and 9 share no factor, so within 72 rounds each of the four extreme values
    // has replaced each of the nine entries.
    if (i % 8 < 4) homography[i % 9] = std::array{1e300, -1e9, 0., double{NAN}}[i % 8];
    TestPlane<uint8_t> dst(size.width, size.height);
    const auto sampling = i % 3 ? WarpSampling::kBilinear : WarpSampling::kNearest;
    ASSERT_EQ(Rectify_WarpGray(nullptr, RandomPlane(size.width, size.height, i, 0, 9), dst, homography, sampling), POK);
    // The source holds nothing above 9, and blending cannot exceed its inputs, so a larger value
    // would not have come from the source.
    ASSERT_LE(cv::norm(AsCvMat(dst), cv::NORM_INF), 9);
    ASSERT_TRUE(dst.paddingIntact());
  }
  TestPlane<uint8_t> src(30, 20), dst(30, 20), other(30, 21);
  TestPlane<int32_t> words(30, 20), warpedWords(30, 20);
  EXPECT_EQ(Rectify_WarpGrayPadded(nullptr, nullptr, src, dst, Shift(1e12, 0), IMB_CONSTANT), PERR_NO_MEMORY);
  EXPECT_EQ(Rectify_WarpGray(nullptr, src, other, kSlightTurn, WarpSampling::kNearest), PERR_INVALID_ARG);
  EXPECT_EQ(Rectify_WarpPlane32(nullptr, words, warpedWords, kSlightTurn, WarpSampling::kBilinear), PERR_INVALID_ARG);
  EXPECT_EQ(Rectify_GetWarpBufferSize({1000, 750}), 3168);
}

}  // namespace
}  // namespace zeph::test
