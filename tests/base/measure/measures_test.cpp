/*
 * Checks difference, integral, colour class and patch sum routines. The plane measures are
 * compared with OpenCV on a region that reaches beyond the image, the classes with a table that
 * has a single entry set, and the patch sums with totals worked out by hand.
 */
#include <opencv2/imgproc.hpp>

#include "base/measure/patch_sums.h"
#include "base/measure/plane_analysis.h"
#include "support/images.h"

namespace zeph::test {
namespace {

TEST(PlaneMeasures, RegionsAreInclusiveAndClipped) {
  const auto a = RandomPlane(19, 7, 1), b = RandomPlane(19, 7, 2), c = RandomPlane(19, 7, 3);
  // Right and bottom belong to the region. Clipped to 19 x 7 it covers columns 3 to 18 and rows 0
  // to 4, the 16 x 5 rectangle used below.
  const ImgRegion region{3, -5, INT32_MAX, 4};
  const auto inRegion = [](const cv::Mat& plane) {
    cv::Mat out = cv::Mat::zeros(plane.size(), CV_8U);
    plane(cv::Rect(3, 0, 16, 5)).copyTo(out(cv::Rect(3, 0, 16, 5)));
    return out;
  };

  cv::Mat fromA, fromB, sums;
  cv::absdiff(AsCvMat(c), AsCvMat(a), fromA);
  cv::absdiff(AsCvMat(c), AsCvMat(b), fromB);
  const TestPlane<uint8_t> out(19, 7);
  ASSERT_EQ(ImgDiff_Abs(a, c, out), PRIM_OK);
  EXPECT_TRUE(AreNear(AsCvMat(out), fromA));
  // `out` still holds the full difference from the call before, so the zeros expected outside the
  // region must be written by this one.
  ASSERT_EQ(ImgDiff_MinAbs3Rect(a, b, c, out, &region), PRIM_OK);
  EXPECT_TRUE(AreNear(AsCvMat(out), inRegion(cv::min(fromA, fromB))));

  const TestPlane<uint32_t> integral(20, 8);
  ASSERT_EQ(ImgInt_IntegralRect(a, integral, &region), PRIM_OK);
  cv::integral(inRegion(AsCvMat(a)), sums);
  // OpenCV repeats the totals of row 5 below the region, but here those rows are expected to be
  // zero.
  sums.rowRange(6, 8) = 0;
  EXPECT_TRUE(AreNear(AsCvMat(integral.as<int32_t>()), sums));
  EXPECT_TRUE(out.paddingIntact() && integral.paddingIntact());
}

TEST(PlaneMeasures, ColourClassesComeFromTheTable) {
  TestImage image(PIXEL_I422H, 8, 4);
  image.fillRandom(1);
  const TestPlane<uint8_t> classes(8, 4);
  ColorClassTable table{};
  EXPECT_EQ(ImgColor_ClassLookup422(&image, &table), PRIM_ERR_NULL);
  image.pPlane[3] = classes.data;
  image.i32Pitch[3] = static_cast<int32_t>(classes.pitch);
  // The index packs 3 bits of luma above 5 bits of each chroma sample. Division comes first: a
  // luma of 200 gives 200 / 32 * 1024 = 6144. Only the low byte of the entry, 7, reaches the 8-bit
  // class plane.
  table[image.plane(0).at(4, 2) / 32 * 1024 + image.plane(1).at(2, 2) / 8 * 32 + image.plane(2).at(2, 2) / 8] = 0x107;

  ASSERT_EQ(ImgColor_ClassLookup422(&image, &table), PRIM_OK);
  // The pixel at (4, 2) decides for its whole 2 x 2 block, hence four hits including (5, 3).
  EXPECT_EQ(std::pair(classes.at(5, 3) + 0, cv::countNonZero(AsCvMat(classes))), std::pair(7, 4));
  const ImgRegion region{4, 2, 4, 3};
  ASSERT_EQ(ImgColor_ClassLookupRect(&image, &table, &region), PRIM_OK);
  // The region spans column 4 of rows 2 and 3, yet only (4, 2) may be set, so the other classes of
  // the first call have to be cleared.
  EXPECT_EQ(std::pair(classes.at(4, 2) + 0, cv::countNonZero(AsCvMat(classes))), std::pair(7, 1));
}

TEST(PatchSums, RecoverASubPixelShiftOnARamp) {
  // One column and one row larger than the 5 x 4 patch, because interpolation also reads the right
  // and lower neighbours.
  const TestPlane<uint8_t> image(6, 5);
  for (int y = 0; y < 5; ++y) {
    for (int x = 0; x < 6; ++x) image.at(x, y) = 8 * x + 16 * y;
  }
  const TestPlane<std::array<int32_t, 2>> gradients(5, 4);
  View_Fill(gradients.view(), {8, -3});
  PatchSums sums;
  // A quarter of a pixel to the right and half of one down: 2 + 8 levels too bright, on each of 20 pixels.
  ASSERT_EQ(ImgTrack_SystemSums({image.crop({0, 0, 5, 4}), gradients, image, 192, 128}, sums), PRIM_OK);
  // The excess of 10 levels is counted in 256ths, as 2560, and multiplied by minus the gradient
  // (8, -3). The gradient products 64, -24 and 9 carry no such scale.
  EXPECT_EQ(std::tuple(int32_t(sums.bx), int32_t(sums.by), sums.gxx, int32_t(sums.gxy), sums.gyy),
            std::tuple(-2560 * 8 * 20, 2560 * 3 * 20, 64u * 20, -24 * 20, 9u * 20));
}

}  // namespace
}  // namespace zeph::test
