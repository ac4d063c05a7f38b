/*
 * Tests a reference-counted matrix: block sharing, failed allocations, padding and circle drawing.
 * Copies of a matrix share one block, which is freed when the last holder lets go. Create takes
 * rows before columns and can keep the block it already has. Padding and circles are compared with
 * OpenCV.
 */
#include "engine/image/image_mat.h"

#include <opencv2/imgproc.hpp>

#include "support/images.h"
#include "support/platform_hooks.h"

namespace zeph::test {
namespace {

TEST(ImageMat, ABlockLivesUntilItsLastHolderLetsGo) {
  const int64_t blocksBefore = PMem_CountLiveBlocks();
  ImageMat second;
  {
    ImageMat first;
    ASSERT_EQ(ImageMat_Create(first, 3, 5, IMT_U8C2), POK);
    ImageMat_SetTo(first, {300, -1.5});
    second = first;
  }
  // The extra bit 64 does not force a new block: the old pixels are still there afterwards.
  ASSERT_EQ(ImageMat_Create(second, 3, 5, IMT_U8C2 | 64), POK);
  // SetTo truncates and wraps instead of saturating: 300 - 256 = 44, and -1.5 becomes -1, stored
  // as 255.
  EXPECT_EQ(second.view<Pixel2>().at(4, 2), (Pixel2{44, 255}));
  ImageMat_Release(second);
  EXPECT_EQ(PMem_CountLiveBlocks(), blocksBefore);
}

TEST(ImageMat, ImpossibleSizesLeaveItEmpty) {
  // -2 by -2 has a positive area, and 70000 * 70000 wraps in 32 bits to the plausible 605032704,
  // so the product alone does not expose a bad size.
  for (const Size size : {Size{-1, 4}, Size{4, -1}, Size{-2, -2}, Size{INT32_MAX, 2}, Size{70000, 70000}}) {
    ImageMat mat;
    EXPECT_EQ(ImageMat_CreateFromSize(mat, size, IMT_F32C1), PERR_NO_MEMORY);
    EXPECT_TRUE(mat.empty());
    EXPECT_EQ(mat.lStatus, PERR_NO_MEMORY);
  }
  ExpectAllocationFailuresReported([]() -> Result {
    ImageMat source, copy, padded;
    RETURN_IF_FAILED(ImageMat_Create(source, 2, 2, IMT_U8C1));
    RETURN_IF_FAILED(ImageMat_CopyTo(source, copy));
    return ImageMat_CopyMakeBorder(copy, padded, 1, 1, 1, 1, IMB_WRAP);
  });
}

TEST(ImageMat, BordersWiderThanTheSourceMatchOpenCV) {
  const std::pair<ImageMatBorder, int> borders[] = {{IMB_CONSTANT, cv::BORDER_CONSTANT},
                                                    {IMB_REPLICATE, cv::BORDER_REPLICATE},
                                                    {IMB_REFLECT, cv::BORDER_REFLECT},
                                                    {IMB_WRAP, cv::BORDER_WRAP},
                                                    {IMB_REFLECT_101, cv::BORDER_REFLECT_101}};
  for (const Size size : {Size{5, 3}, Size{1, 1}}) {
    ImageMat source, padded;
    ASSERT_EQ(ImageMat_CreateFromSize(source, size, IMT_U8C3), POK);
    FillRandom(source.view(), 1);
    for (const auto& [ours, theirs] : borders) {
      cv::Mat expected;
      // Eight rows above a source of three need more than one fold: wrapping takes row -8 to -8 +
      // 9 = 1. With a 1 by 1 source, each mode but the constant one repeats the single pixel.
      cv::copyMakeBorder(AsCvMat(source.view<Pixel3>()), expected, 8, 1, 2, 13, theirs, {7, 8, 9});
      ASSERT_EQ(ImageMat_CopyMakeBorder(source, padded, 8, 1, 2, 13, ours, {7, 8, 9}), POK);
      EXPECT_TRUE(AreNear(AsCvMat(padded.view<Pixel3>()), expected)) << "border " << ours;
    }
    EXPECT_EQ(ImageMat_CopyMakeBorder(source, padded, 0, -1, 0, 0, IMB_WRAP), PERR_INVALID_ARG);
  }
}

TEST(ImageMat, ClippedCirclesMatchOpenCV) {
  ImageMat mat;
  ASSERT_EQ(ImageMat_Create(mat, 31, 40, IMT_U8C1), POK);
  // Two centres lie outside the 40 by 31 image; with radius 1 their circles miss it and nothing
  // may be drawn.
  for (const Point center : {Point{20, 15}, Point{-3, 4}, Point{39, 33}}) {
    for (const int radius : {1, 6, 19}) {
      for (const bool fill : {false, true}) {
        cv::Mat expected = cv::Mat::zeros(31, 40, CV_8U);
        cv::circle(expected, {center.x, center.y}, radius, 200, fill ? cv::FILLED : 1);
        ImageMat_SetTo(mat, {});
        ImageMat_DrawCircle(mat, center, radius, {200}, fill);
        EXPECT_TRUE(AreNear(AsCvMat(mat.view()), expected)) << "radius " << radius << ", fill " << fill;
      }
    }
  }
}

}  // namespace
}  // namespace zeph::test
