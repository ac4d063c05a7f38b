/*
 * Checks the pre-filter, the sharpening, the border crop and the foreground mask against slow
 * models or hand-set scenes. The filter tests compute each expected pixel from an untouched source
 * with plain loops, so the border rules and the integer rounding have to match exactly. The crop
 * and mask tests paint an image first and then look at which part was kept. Padding checks catch
 * writes beyond a row.
 */
#include <cmath>
#include <opencv2/imgproc.hpp>

#include "base/border.h"
#include "lowlight/border_crop.h"
#include "lowlight/common/images.h"
#include "lowlight/enhancer.h"
#include "lowlight/kernels/medians.h"
#include "lowlight/pre_filter.h"
#include "lowlight/sharpen/sharpen.h"
#include "support/plane_cases.h"
#include "support/platform_hooks.h"

namespace zeph::test {
namespace {

/// rowBelow(y, row) replaces a row below the plane.
int CrossMedian(ConstView<uint8_t> src, int x, int y, int arm, const std::function<int(int, int)>& rowBelow) {
  // Collects 4 * arm + 1 samples, the centre counted once, so the median is at index 2 * arm. Rows
  // above the plane are reflected by the absolute value; only rows below it differ between the
  // filters.
  std::vector<int> values{src.at(x, y)};
  for (int step = -arm; step <= arm; ++step) {
    if (step == 0) continue;
    values.push_back(src.at(Border_Reflect101(x + step, src.width), y));
    values.push_back(src.at(x, y + step < src.height ? std::abs(y + step) : rowBelow(y, y + step)));
  }
  std::sort(values.begin(), values.end());
  return values[2 * arm];
}

TEST(LowLightPreFilter, EachWindowIsItsMedianWithItsOwnBorders) {
  const Owned<TaskPool> pool = TaskPool_CreateOwned(4);
  TestImage original(PIXEL_NV21, 102, 100);
  original.fillRandom(1);
  const ConstView<uint8_t> src = original.plane(0);
  cv::Mat box;
  cv::medianBlur(AsCvMat(src), box, 3);
  // Mirrors about the current row and not about the last one: in a plane of 100 rows, row 100 seen
  // from row 98 becomes 96, where a reflection at the edge would give 98.
  const auto aboveCentre = [](int y, int row) { return 2 * y - row; };
  const struct {
    int method, window;
    std::function<int(int, int)> expected;
  } cases[] = {
      {0, 3, [&](int x, int y) { return box.at<uint8_t>(y, x); }},
      {1, 3, [&](int x, int y) { return CrossMedian(src, x, y, 1, aboveCentre); }},
      {1, 5, [&](int x, int y) { return CrossMedian(src, x, y, 2, aboveCentre); }},
      {0, 7, [&](int x, int y) { return CrossMedian(src, x, y, 3, [](int, int row) { return row - 6; }); }},
      {0, 4, [&](int x, int y) { return src.at(x, y); }},
  };
  for (const auto& [method, window, expected] : cases) {
    // An empty scratch plane has to give the same pixels as one of full size. Window 4 in the
    // table has no filter and must leave the plane as it was.
    for (const int scratchRows : {100, 0}) {
      TestImage frame(PIXEL_NV21, 102, 100, 9);
      PlaneImage_CopyPlanes(original, frame);
      const TestPlane<uint8_t> scratch(102, scratchRows, 0);
      ASSERT_EQ(LowLight_PreFilter(nullptr, pool.get(), {1, {&frame}}, method, window, scratch), POK);
      EXPECT_TRUE(FollowsRule(frame.plane(0), expected)) << method << " " << window;
      EXPECT_TRUE(AreNear(AsCvMat(frame.plane(1)), AsCvMat(original.plane(1))));
      EXPECT_TRUE(frame.paddingIntact());
    }
  }
}

TEST(LowLightPreFilter, TinyPlanesStayInBounds) {
  ForEachPlaneCase([](TaskPool* pool, View<uint8_t>, View<uint8_t> flat) {
    // The median of equal samples is that same value, so a result other than 7 shows that a sample
    // came from elsewhere.
    View_Fill(flat, 7);
    EXPECT_EQ(LowLight_MedianCross5(nullptr, pool, flat, {}), POK);
    EXPECT_EQ(LowLight_MedianCross7(nullptr, pool, flat), POK);
    EXPECT_TRUE(FollowsRule(flat, [](int, int) { return 7; }));
  });
}

int Sharpened(ConstView<uint8_t> src, int x, int y, int mask) {
  int sum = 0;
  for (int row = y - 4; row <= y + 4; ++row) {
    for (int column = x - 4; column <= x + 4; ++column)
      sum += src.at(Border_Replicate(column, src.width), Border_Replicate(row, src.height));
  }
  // The factor 51781 / 2^22 is slightly below 1 / 81, so the mean of a flat area at level 100
  // comes out as 99. The difference of 1 does no harm, since its gain rounds to 0.
  const int difference = src.at(x, y) - (sum * 51781 >> 22), size = std::abs(difference);
  int gain = static_cast<int>((1 - std::exp(-size * size / 98.0f)) * 40 + 0.5f);
  // Limits the change to about 10 levels. At a difference of 36 the full gain of 40 would give 36
  // * 40 >> 7 = 11, so the gain becomes 1280 / 36 = 35.
  if (gain * size >> 7 > 10) gain = 1280 / size;
  return std::clamp((gain * mask * difference + (src.at(x, y) << 15)) >> 15, 0, 255);
}

TEST(LowLightSharpen, FollowsTheGainCurveWithAndWithoutAMask) {
  constexpr LowLightSharpenParam kParam{.amount = 40, .window = 12, .sigma = 7, .limit = 10};
  const auto check = [&](TaskPool* pool, View<uint8_t> src, View<uint8_t> dst) {
    ASSERT_EQ(LowLight_Sharpen(nullptr, pool, src, dst, kParam), POK);
    EXPECT_TRUE(FollowsRule(dst, [&](int x, int y) { return Sharpened(src, x, y, 256); }));

    // For an odd height the mask is one row shorter than the plane, and its last row then serves
    // the last two: with 3 rows, row 2 reads mask row 1. Without a mask the weight is 256.
    const TestPlane<uint8_t> mask(src.width, std::max(src.height & ~1, 1), 11);
    FillRandom(mask, 2);
    ASSERT_EQ(LowLight_Sharpen(nullptr, pool, src, dst, kParam, mask), POK);
    EXPECT_TRUE(
        FollowsRule(dst, [&](int x, int y) { return Sharpened(src, x, y, mask.at(x, std::min(y, mask.height - 1))); }));
    EXPECT_EQ(LowLight_Sharpen(nullptr, pool, src, src, kParam), PERR_UNSUPPORTED);
  };
  ForEachPlaneCase(check);
  check(nullptr, RandomPlane(1100, 3, 1, 90, 130), TestPlane<uint8_t>(1100, 3));
}

TEST(LowLightBorderCrop, KeepsTheShapeAndStaysInsideTheImage) {
  constexpr Size kImage{400, 300};
  // Keeping 4:3 at a width of 360 allows 270 rows; the crop takes 268 of them, from the even row
  // 16 to 284.
  EXPECT_EQ(LowLight_ChooseCrop(kImage, {40, 0, 400, 300}), (Rect{40, 16, 400, 284}));
  EXPECT_EQ(LowLight_ChooseCrop(kImage, {0, 0, 400, 270}), (Rect{20, 2, 380, 270}));
  cv::RNG random(1);
  for (int trial = 0; trial < 2000; ++trial) {
    // These rectangles may pass the right or bottom edge, or even have their left beyond their
    // right, and the crop must still lie inside the image with an even corner.
    const Rect valid{random.uniform(0, 200), random.uniform(0, 150), random.uniform(190, 410),
                     random.uniform(140, 310)};
    const Rect crop = LowLight_ChooseCrop(kImage, valid);
    ASSERT_TRUE(Rect_IsInside(crop, kImage) && crop.left % 2 == 0 && crop.top % 2 == 0) << trial;
  }
}

TEST(LowLightBorderCrop, EnlargesTheValidPartWithItsColours) {
  const TestImage image(PIXEL_NV21, 120, 100);
  const TestPlane<uint8_t> scratch(120, 100, 1);
  const View<Pixel2> pairs = image.plane(1).as<Pixel2>();
  // Paints the image itself, so that each call starts from the same pixels although the crop works
  // in place.
  const auto crop = [&] {
    View_Fill(image.plane(0), 0);
    View_Fill(pairs, {0, 0});
    // The painted part starts at column 12, one before the valid part, because columns 12 and 13
    // share a chroma pair.
    View_Fill(image.plane(0).crop({12, 0, 120, 100}), 90);
    View_Fill(pairs.crop({6, 0, 60, 50}), {100, 160});
    return LowLight_CropBorder(nullptr, nullptr, image, {13, 0, 120, 100}, scratch);
  };
  ExpectAllocationFailuresReported(crop);
  EXPECT_TRUE(FollowsRule(image.plane(0), [](int, int) { return 90; }));
  EXPECT_TRUE(FollowsRule(image.plane(1), [](int x, int) { return x % 2 ? 160 : 100; }));
  EXPECT_TRUE(image.paddingIntact());
}

TEST(LowLightForeMask, IsKeptOnlyForAClearSubject) {
  const struct {
    const char* name;
    int subjectLow, subjectHigh, background;
    Rect subject;
    bool kept;
  } cases[] = {
      {"subject", 10, 30, 200, {30, 20, 60, 40}, true},    {"too flat", 10, 12, 19, {30, 20, 60, 40}, false},
      {"just enough", 10, 12, 20, {30, 20, 60, 40}, true}, {"two values", 0, 0, 200, {0, 0, 45, 61}, false},
      {"too thin", 10, 30, 200, {0, 20, 91, 25}, false},
  };
  LowLightContext context;
  const TestImage depth(PIXEL_GRAY, 91, 61);
  // The context is reused, so a refused subject must also clear the mask that an earlier case
  // left. Refusal is not an error: the call still returns POK. A subject from 10 upwards is
  // refused on a background of 19 and kept on one of 20.
  for (const auto& [name, low, high, background, subject, kept] : cases) {
    View_Fill(depth.plane(0), background);
    FillRandom(depth.plane(0).crop(subject), 1, low, high);
    ASSERT_EQ(BASE_VNS_SetForeMaskImg(&context, &depth), POK);
    ASSERT_EQ(!context.foreMask.empty(), kept) << name;
    if (!kept) continue;
    // The mask is expected to split at the upper bound of the subject's values: with 10 to 30 on
    // 200, depths below 30 become 255 and the rest 0.
    const int threshold = high;
    EXPECT_TRUE(FollowsRule(PlaneImage_Plane(context.foreMask, 0),
                            [&](int x, int y) { return depth.plane(0).at(x, y) < threshold ? 255 : 0; }));
  }

  const TestImage colour(PIXEL_NV21, 8, 8);
  EXPECT_EQ(BASE_VNS_SetForeMaskImg(&context, &colour), PERR_UNSUPPORTED);
  // Puts a mask back, so that the call with null has something to clear even though it reports an
  // error.
  ASSERT_EQ(LowLight_AllocImage(nullptr, 8, 8, PIXEL_GRAY, context.foreMask), POK);
  EXPECT_EQ(BASE_VNS_SetForeMaskImg(&context, nullptr), PERR_INVALID_ARG);
  EXPECT_TRUE(context.foreMask.empty());
}

}  // namespace
}  // namespace zeph::test
