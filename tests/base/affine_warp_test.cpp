#include "base/affine_warp.h"

#include <opencv2/imgproc.hpp>

#include "support/images.h"

namespace zeph::test {
namespace {

TEST(AffineWarp, MatchesOpenCVInsideTheSource) {
  const AffineMatrix forward{1.5f, 0.5f, -20, -1, 1, 3.5f};  // its inverse is exact in 1/32 pixels
  const auto src = RandomPlane<Pixel4>(60, 60, 1);
  const TestPlane<Pixel4> dst(21, 17);
  cv::Mat expected;
  cv::warpAffine(AsCvMat(src), expected, cv::Matx23f(forward.data()), {21, 17});
  ASSERT_EQ(ImgWarp_AffineQuad(src, dst, forward), PRIM_OK);
  EXPECT_TRUE(AreNear(AsCvMat(dst), expected, 2));
  EXPECT_EQ(ImgWarp_AffineQuad(src.rows({0, 4}), dst, forward), PRIM_ERR_IMAGE);
}

TEST(AffineWarp, ShiftsChromaAlongAndLeavesZerosOutside) {
  for (const auto& [format, warp] : {std::pair{PIXEL_NV21, &ImgWarp_AffineNV}, {PIXEL_I420, &ImgWarp_AffineI420}}) {
    TestImage src(format, 16, 10), dst(format, 16, 10, 3), expected(format, 16, 10);
    src.fillRandom(1);
    for (int index = 0; !src.plane(index).empty(); ++index) {
      const View<uint8_t> to = expected.plane(index);
      const int right = to.width / 4, down = to.height / 5;
      View_Fill(to, 0);
      View_Copy(src.plane(index).crop({0, 0, to.width - right, to.height - down}),
                to.crop({right, down, to.width, to.height}));
    }
    ASSERT_EQ(warp(src, dst, {1, 0, 4, 0, 1, 2}), PRIM_OK);
    EXPECT_TRUE(AreEqual(dst, expected));
    ASSERT_EQ(warp(src, dst, {2, 4, 9, 1, 2, 9}), PRIM_OK);
    EXPECT_EQ(dst.plane(0).at(15, 9), src.plane(0).at(0, 0)) << "a singular matrix";
    EXPECT_EQ(warp(src, dst, {1e-30f, 0, NAN, 0, 1e30f, -INFINITY}), PRIM_OK);
  }
}

}  // namespace
}  // namespace zeph::test
