/*
 * Checks rotation, mirroring and flipping of NV21 images against OpenCV, plane by plane, and the
 * handling of unsuitable arguments.
 */
#include "base/rotate/rotate.h"

#include "support/images.h"

namespace zeph::test {
namespace {

void ExpectBothPlanes(const TestImage& src, const TestImage& dst,
                      void (*reference)(cv::InputArray, cv::OutputArray, int), int code) {
  cv::Mat luma, chroma;
  reference(AsCvMat(src.plane(0)), luma, code);
  // Seen as two-byte pixels, each chroma pair moves as a whole and keeps its V and U in order.
  reference(AsCvMat(src.plane(1).as<Pixel2>()), chroma, code);
  EXPECT_TRUE(AreNear(AsCvMat(dst.plane(0)), luma));
  EXPECT_TRUE(AreNear(AsCvMat(dst.plane(1).as<Pixel2>()), chroma));
  EXPECT_TRUE(dst.paddingIntact());
}

TEST(Rotate, PaddedNV21ImagesTurnMirrorAndFlipLikeOpenCV) {
  TestImage src(PIXEL_NV21, 86, 42), same(PIXEL_NV21, 86, 42), turned(PIXEL_NV21, 42, 86);
  src.fillRandom(1);
  for (const int mode : {1, 2, 3}) {
    // Modes 1 to 3 are clockwise quarter turns and line up with OpenCV's codes, which start at 0.
    // Only the half turn, mode 2, keeps the size of 86 x 42; the others swap the sides.
    ImgUtil_RotateNV21(&src, mode == 2 ? &same : &turned, mode);
    ExpectBothPlanes(src, mode == 2 ? same : turned, cv::rotate, cv::ROTATE_90_CLOCKWISE + mode - 1);
  }
  ASSERT_EQ(ImgUtil_MirrorNV21(&src, &same), PRIM_OK);
  ExpectBothPlanes(src, same, cv::flip, 1);
  ASSERT_EQ(ImgUtil_FlipNV21(&src, &same), PRIM_OK);
  ExpectBothPlanes(src, same, cv::flip, 0);

  EXPECT_EQ(ImgUtil_FlipNV21(&src, nullptr), PRIM_ERR_NULL);
  EXPECT_EQ(ImgUtil_FlipNV21(&src, &turned), PRIM_ERR_IMAGE);
}

TEST(Rotate, AnUnknownAngleOrASmallDestinationWritesNothing) {
  const auto src = RandomPlane(3, 2, 1, 0, 100);
  TestPlane<uint8_t> dst(3, 2);
  ImgUtil_RotatePlane(45, src, dst);
  // A quarter turn of 3 x 2 needs a 2 x 3 target. No result is examined for either call, so the
  // untouched guard bytes are the evidence.
  ImgUtil_RotatePlane(90, src, dst);
  EXPECT_EQ(cv::countNonZero(AsCvMat(dst) != kGuardByte), 0);
}

}  // namespace
}  // namespace zeph::test
