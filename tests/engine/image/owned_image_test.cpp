/*
 * Gives an image a buffer of its own, fills it from another image and compares the two, then holds
 * a rectangle copy against the same copy made by hand on each plane.
 */
#include "engine/image/owned_image.h"

#include "support/images.h"

namespace zeph::test {
namespace {

TEST(OwnedImage, TakesACopyOfAnOddSizedImage) {
  for (const uint32_t format : {PIXEL_NV21, PIXEL_I420, PIXEL_GRAY}) {
    TestImage source(format, 101, 7);
    source.fillRandom(1);
    OwnedImage copy;
    ASSERT_EQ(PlaneImage_Alloc(nullptr, 101, 7, format, copy), POK);
    EXPECT_EQ(copy.i32Pitch[0], 104);
    EXPECT_EQ(PlaneImage_Copy(copy, source), POK);
    EXPECT_TRUE(AreEqual(copy, source));
  }
  OwnedImage image;
  EXPECT_EQ(PlaneImage_Alloc(nullptr, 8, 8, PIXEL_BGR24, image), PERR_UNSUPPORTED);
}

TEST(OwnedImage, CopiesARectangleWithWholeChromaPairs) {
  TestImage source(PIXEL_NV12, 16, 12), actual(PIXEL_NV12, 16, 12, 2), expected(PIXEL_NV12, 16, 12);
  source.fillRandom(1);
  View_Copy(source.plane(0).crop({3, 5, 9, 9}), expected.plane(0).crop({8, 2, 14, 6}));
  // Columns count bytes here: the odd left edge 3 goes back to 2, where its pair starts, and top 5
  // halves to row 2.
  View_Copy(source.plane(1).crop({2, 2, 8, 4}), expected.plane(1).crop({8, 1, 14, 3}));
  EXPECT_EQ(PlaneImage_CopyRect(actual, {8, 2, 14, 6}, source, {3, 5, 9, 9}), POK);
  EXPECT_EQ(PlaneImage_CopyRect(actual, {11, 2, 17, 6}, source, {3, 5, 9, 9}), PERR_INVALID_ARG);
  // Five rows cannot be filled from four.
  EXPECT_EQ(PlaneImage_CopyRect(actual, {8, 2, 14, 7}, source, {3, 5, 9, 9}), PERR_INVALID_ARG);
  // Compared after the two refused calls, so those must have written nothing.
  EXPECT_TRUE(AreEqual(actual, expected));
}

}  // namespace
}  // namespace zeph::test
