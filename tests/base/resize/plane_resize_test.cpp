/*
 * Checks the bilinear plane resize against OpenCV, then the image resizers and format converters
 * built for two-plane and three-plane chroma. Luma is mapped by pixel centres, whereas chroma is
 * point-sampled from the upper left.
 */
#include "base/resize/plane_resize.h"

#include <opencv2/imgproc.hpp>

#include "support/images.h"

namespace zeph::test {
namespace {

cv::Mat Resized(const cv::Mat& src, Size size, int interpolation) {
  cv::Mat dst;
  cv::resize(src, dst, {size.width, size.height}, 0, 0, interpolation);
  return dst;
}

TEST(PlaneResize, IsBilinearAndTruncates) {
  std::vector<uint16_t> work(ImgResize_PlaneWorkSize(90));
  const auto src = RandomPlane(41, 23, 1);
  for (const Size size : {Size{90, 61}, Size{41, 23}, Size{13, 9}, Size{1, 1}}) {
    TestPlane<uint8_t> dst(size.width, size.height);
    ASSERT_EQ(ImgResize_PlaneBilinear(work, src, dst), PRIM_OK);
    // At equal size the pixels must be copied exactly.
    EXPECT_TRUE(AreNear(AsCvMat(dst), Resized(AsCvMat(src), size, cv::INTER_LINEAR), size == src.size() ? 0 : 2));
    EXPECT_TRUE(dst.paddingIntact());
  }
  const uint8_t step[] = {0, 255};
  std::array<uint8_t, 4> ramp;
  ASSERT_EQ(ImgResize_PlaneBilinear(work, PackedView(step, 2, 1), PackedView(ramp.data(), 4, 1)), PRIM_OK);
  // Pixel centres fall at -0.25, 0.25, 0.75 and 1.25. The middle two give 63.75 and 191.25, and 63
  // shows that the fraction is dropped, not rounded.
  EXPECT_EQ(ramp, (std::array<uint8_t, 4>{0, 63, 191, 255}));
}

TEST(PlaneResize, ImagesPointSampleTheirChromaAtItsOwnPitch) {
  const std::pair<PixelFormat, decltype(&ImgResize_SemiPlanarBilinear)> resizers[] = {
      {PIXEL_NV21, ImgResize_SemiPlanarBilinear},
      {PIXEL_NV12, ImgResize_SemiPlanarNearest},
      {PIXEL_I420, ImgResize_PlanarBilinear420}};
  std::vector<uint16_t> work(ImgResize_ImageWorkSize(33));
  for (const auto& [format, resize] : resizers) {
    TestImage src(format, 30, 18), third(format, 10, 6), odd(format, 33, 7);
    src.fillRandom(2);
    ASSERT_EQ(resize(work, &src, &third), PRIM_OK);
    // At a ratio of 3 the centres coincide: 9.5 * 3 - 0.5 = 28 and 5.5 * 3 - 0.5 = 16, so even the
    // bilinear resizers return a source pixel unchanged.
    EXPECT_EQ(third.plane(0).at(9, 5), src.plane(0).at(28, 16));
    // I420 ends with plane 2 and one byte per sample, the other two formats with plane 1 and two
    // bytes.
    const int last = format == PIXEL_I420 ? 2 : 1, bytes = 3 - last;
    // Chroma is scaled without the centre offset: sample (4, 2) comes from (12, 6). For pairs, the
    // second byte is compared.
    EXPECT_EQ(third.plane(last).at(4 * bytes + bytes - 1, 2), src.plane(last).at(12 * bytes + bytes - 1, 6));
    EXPECT_EQ(resize(work, &src, &odd) | resize(work, &odd, &src), PRIM_OK);
    EXPECT_TRUE(odd.paddingIntact() && src.paddingIntact());

    // One element short of the six needed per target column, 198 for a width of 33.
    EXPECT_EQ(resize(std::span(work).first(6 * 33 - 1), &src, &odd), PRIM_ERR_IMAGE);
    EXPECT_EQ(resize(work, nullptr, &odd), PRIM_ERR_NULL);
    // Spoils `src`, so it has to stay the last check of the round.
    src.i32Height = 0;
    EXPECT_EQ(resize(work, &src, &odd), PRIM_ERR_IMAGE);
  }
}

TEST(PlaneResize, ConvertersSplitThePairsInTheirFormatsOrder) {
  std::vector<uint16_t> work(ImgResize_ImageWorkSize(8));
  TestImage src(PIXEL_NV21, 16, 12), dst(PIXEL_I420, 8, 6);
  src.fillRandom(3);
  cv::Mat sampled[2];
  cv::split(Resized(AsCvMat(src.plane(1).as<Pixel2>()), {4, 3}, cv::INTER_NEAREST), sampled);
  // `uByte` is the position of U within a pair, 1 for NV21 and 0 for NV12. Both converters read
  // the same image tagged NV21, so the function called decides the order, not the tag.
  for (const int uByte : {0, 1}) {
    ASSERT_EQ((uByte ? ImgResize_NV21ToI420 : ImgResize_NV12ToI420)(work, src, dst), PRIM_OK);
    EXPECT_TRUE(AreNear(AsCvMat(dst.plane(1)), sampled[uByte]));
    EXPECT_TRUE(AreNear(AsCvMat(dst.plane(2)), sampled[1 - uByte]));
  }
}

}  // namespace
}  // namespace zeph::test
