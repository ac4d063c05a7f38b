/*
 * Checks buffer sizes, row-by-row copying and aspect fitting for plane images, with odd sizes,
 * padded rows and values that would overflow 32-bit arithmetic.
 */
#include "api/image_helpers.h"

#include "support/images.h"

namespace zeph::test {
namespace {

TEST(ImageHelpers, AllocatesWhatTheLayoutNeedsAndNothingForNonsense) {
  const struct {
    PlaneImage shape;
    int32_t align, bytes;
  } cases[] = {
      {{PIXEL_NV21, 5, 3}, 0, 20},        {{PIXEL_NV21, 5, 3}, 4, 32},        {{PIXEL_YV12, 6, 4}, 0, 36},
      {{PIXEL_I422H, 6, 3}, 0, 36},       {{PIXEL_I422V, 6, 4}, 0, 48},       {{PIXEL_RGB24, 5, 2, {}, {16}}, 0, 32},
      {{PIXEL_GRAY32, 4, 4}, 0, 0},       {{PIXEL_RAW10RGGB10, 4, 4}, 0, 0},  {{PIXEL_GRAY, -4, -4}, 0, 0},
      {{PIXEL_BGRA32, 1 << 30, 4}, 0, 0}, {{PIXEL_GRAY, 65536, 65537}, 0, 0}, {{PIXEL_NV12, 8, 8, {}, {8, 4}}, 0, 0}};
  for (const auto& [shape, align, bytes] : cases) {
    OwnedImage image;
    static_cast<PlaneImage&>(image) = shape;
    EXPECT_EQ(ZEPH_AllocImage(image, align), bytes) << std::hex << shape.u32Format;
    EXPECT_EQ(PlaneImage_IsValid(image), bytes > 0);
  }
}

TEST(ImageHelpers, CopiesIntoATighterImage) {
  for (const uint32_t format : {PIXEL_NV21, PIXEL_I420, PIXEL_I422V, PIXEL_YUYV, PIXEL_GRAY16}) {
    // The two images have different row padding, so one block copy would misplace rows or
    // overwrite the padding checked below.
    TestImage source(format, 10, 7, 9), copy(format, 10, 7, 1);
    source.fillRandom(format);
    EXPECT_EQ(ZEPH_CopyImage(source, copy), POK);
    EXPECT_TRUE(AreEqual(copy, source));
    EXPECT_TRUE(copy.paddingIntact());
  }
  EXPECT_EQ(ZEPH_CopyImage(TestImage(PIXEL_GRAY, 4, 4), TestImage(PIXEL_GRAY, 4, 5)), PERR_INVALID_ARG);
  EXPECT_EQ(ZEPH_CopyImage(TestImage(PIXEL_GRAY32, 4, 4), TestImage(PIXEL_GRAY32, 4, 4)), PERR_UNSUPPORTED);
}

TEST(ImageHelpers, FitsAnAspectRatio) {
  EXPECT_EQ(ZEPH_FitAspect({4000, 3000}, {1, 1}), (Size{3000, 3000}));
  // The product 100000 * 90000 does not fit in 32 bits.
  EXPECT_EQ(ZEPH_FitAspect({100000, 100000}, {160000, 90000}), (Size{100000, 56250}));
  // The exact height is 0.01, which is raised to 1 so that the result is not empty.
  EXPECT_EQ(ZEPH_FitAspect({10, 10}, {1000, 1}), (Size{10, 1}));
  EXPECT_EQ(ZEPH_FitAspect({10, 0}, {4, 3}), Size{});
}

}  // namespace
}  // namespace zeph::test
