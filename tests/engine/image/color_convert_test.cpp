/*
 * Checks conversions between packed BGR and luma-chroma images. A BGR picture of odd size,
 * converted on a pool, must give the same chroma as its copy inside a picture one pixel larger
 * each way. The full-resolution chroma decoders are held against OpenCV for both byte orders of
 * the chroma pair.
 */
#include "engine/image/color_convert.h"

#include <opencv2/imgproc.hpp>

#include "base/convert/convert.h"
#include "support/images.h"

namespace zeph::test {
namespace {

TEST(ColorConvert, OurOwnImagesAlsoGetTheChromaOfAnOddEdge) {
  const auto pool = TaskPool_CreateOwned(4);
  TestImage bgr(PIXEL_BGR24, 21, 27), expected(PIXEL_NV21, 22, 28), evenBgr(PIXEL_BGR24, 22, 28);
  bgr.fillRandom(1);
  View_Copy(bgr.plane(0), evenBgr.plane(0));
  ASSERT_EQ(ImgCvt_BGR24ToNV21(&evenBgr, &expected), PRIM_OK);

  OwnedImage owned;
  ASSERT_EQ(PlaneImage_Alloc(nullptr, 21, 27, PIXEL_NV21, owned), POK);
  ASSERT_EQ(PlaneImage_BGR24ToNV21(pool.get(), bgr, owned), POK);
  // Chroma sizes round up: 21 by 27 pixels need 11 by 14 pairs, so the plane is 22 bytes wide.
  EXPECT_TRUE(AreNear(cv::Mat(14, 22, CV_8U, owned.pPlane[1], owned.i32Pitch[1]), AsCvMat(expected.plane(1))));
  EXPECT_EQ(PlaneImage_RGB24ToNV21(pool.get(), bgr, owned), PRIM_ERR_IMAGE);
}

TEST(ColorConvert, FullChromaDecodersMatchOpenCV) {
  const auto pool = TaskPool_CreateOwned(4);
  const auto luma = RandomPlane(1061, 11, 1);
  const auto chroma = RandomPlane<Pixel2>(1061, 11, 2);
  TestPlane<Pixel3> bgr(1061, 11);
  cv::Mat pair[2], yCrCb, expected;
  cv::split(AsCvMat(chroma), pair);
  for (const int vByte : {0, 1}) {
    (vByte == 0 ? ImgPlane_YVUFullToBGR24 : ImgPlane_YUVFullToBGR24)(pool.get(), luma, chroma, bgr);
    // OpenCV wants Y, Cr, Cb, so V goes second whichever byte of the pair holds it.
    cv::merge(std::vector{AsCvMat(luma), pair[vByte], pair[1 - vByte]}, yCrCb);
    cv::cvtColor(yCrCb, expected, cv::COLOR_YCrCb2BGR);
    EXPECT_TRUE(AreNear(AsCvMat(bgr), expected));
    EXPECT_TRUE(bgr.paddingIntact());
  }
}

}  // namespace
}  // namespace zeph::test
