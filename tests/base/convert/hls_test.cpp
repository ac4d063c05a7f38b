/*
 * Compares the HLS converters with OpenCV on random pixels, then pins single colours for the
 * packed 16-bit and the planar layouts.
 */
#include "base/convert/hls.h"

#include <opencv2/imgproc.hpp>

#include "support/images.h"

namespace zeph::test {
namespace {

TEST(Hls, AgreesWithOpenCVExceptThatHueDoesNotWrap) {
  const auto bgr = RandomPlane<Pixel3>(41, 30, 1);
  const TestPlane<Pixel3> hls(41, 30);
  ASSERT_EQ(ImgCvt_BGR24ToHLS(bgr, hls), PRIM_OK);
  cv::Mat_<cv::Vec3b> expected;
  cv::cvtColor(AsCvMat(bgr), expected, cv::COLOR_BGR2HLS_FULL);
  expected.forEach([&](cv::Vec3b& pixel, const int* at) {
    const auto [blue, green, red] = bgr.at(at[1], at[0]);
    // OpenCV delivers hue, lightness, saturation, so the last two swap places. Where red is
    // largest and blue exceeds green the hue would be negative: OpenCV wraps it round, whereas 0
    // is expected here.
    pixel = {red >= blue && blue > green ? uint8_t{0} : pixel[0], pixel[2], pixel[1]};
  });
  EXPECT_TRUE(AreNear(AsCvMat(hls), expected, 4));
  // Grey has no hue of its own and gets 170, the same value as pure blue.
  EXPECT_EQ(ImgCvt_BGRToHLSPixel(100, 100, 100), (Pixel3{170, 0, 100}));
}

TEST(Hls, EveryLayoutFindsItsColour) {
  const TestPlane<Pixel3> hls(4, 4);
  const TestPlane<uint16_t> words(4, 4);
  View_Fill(words.view(), 0xF800);
  ASSERT_EQ(ImgCvt_RGB565ToHLS(words, hls), PRIM_OK);
  // The five red bits widen to 31 * 8 = 248, not to 255, so the lightness is 248 / 2 = 124.
  EXPECT_EQ(hls.at(3, 3), (Pixel3{0, 255, 124}));
  ASSERT_EQ(ImgCvt_BGR565ToHLS(words, hls), PRIM_OK);
  EXPECT_EQ(hls.at(3, 3), (Pixel3{170, 255, 124}));

  const TestImage green(PIXEL_I420, 4, 4);
  for (int index = 0; index < 3; ++index) View_Fill(green.plane(index), Pixel3{150, 43, 21}[index]);
  ASSERT_EQ(ImgCvt_I420ToHLS(green.plane(0), green.plane(1), green.plane(2), hls), PRIM_OK);
  EXPECT_EQ(hls.at(3, 3), (Pixel3{85, 255, 128}));
  EXPECT_EQ(ImgCvt_RGB565ToHLS(words.rows({0, 2}), hls.rows({0, 2})), PRIM_ERR_IMAGE);
}

}  // namespace
}  // namespace zeph::test
