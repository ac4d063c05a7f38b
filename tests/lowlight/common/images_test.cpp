/*
 * Covers the low light helpers for images and for luma statistics. The image tests fix the sizes,
 * pitches and formats that allocation and copying accept. The statistics tests feed histograms
 * with known contents, some measured from an image and some written by hand, so that thresholds
 * and classes can be worked out on paper.
 */
#include "lowlight/common/images.h"

#include "lowlight/common/statistics.h"
#include "support/images.h"

namespace zeph::test {
namespace {

TEST(LowLightImages, AllocRoundsDownAndCopyHonoursBothPitches) {
  struct Case {
    uint32_t format;
    int lumaPitch, chromaPitch;
    size_t bytes;
  };
  // 103 by 51 is cut to 102 by 50 and pitches are rounded up to a multiple of 4. NV21 then takes
  // 104 * 50 + 104 * 25 = 7800 bytes, and I420 the same as 5200 + 2 * 52 * 25. The packed format
  // needs 204 bytes a row, already a multiple of 4.
  for (const Case& c :
       {Case{PIXEL_NV21, 104, 104, 7800}, Case{PIXEL_SP422, 104, 104, 10400}, Case{PIXEL_I420, 104, 52, 7800},
        Case{PIXEL_I422H, 104, 52, 10400}, Case{PIXEL_YUYV_ALT, 204, 0, 10200}}) {
    SCOPED_TRACE(c.format);
    OwnedImage image;
    ASSERT_EQ(LowLight_AllocImage(nullptr, 103, 51, c.format, image), POK);
    EXPECT_EQ(image.i32Pitch[0], c.lumaPitch);
    EXPECT_EQ(image.i32Pitch[1], c.chromaPitch);
    EXPECT_EQ(image.block.size(), c.bytes);

    // The source has the size after rounding down, and the copy has wider padding, so pitches
    // differ along the way.
    TestImage source(c.format, 102, 50), copy(c.format, 102, 50, 20);
    source.fillRandom(1);
    ASSERT_EQ(LowLight_CopyImage(image, source), POK);
    ASSERT_EQ(LowLight_CopyImage(copy, image), POK);
    EXPECT_TRUE(AreEqual(copy, source));
    EXPECT_TRUE(copy.paddingIntact());
  }
}

TEST(LowLightImages, RefuseWhatTheyCannotHold) {
  OwnedImage image;
  EXPECT_EQ(LowLight_AllocImage(nullptr, 0, 8, PIXEL_NV21, image), PERR_INVALID_ARG);
  EXPECT_EQ(LowLight_AllocImage(nullptr, 8, 8, PIXEL_BGR24, image), PERR_UNSUPPORTED);
  // A requested pitch must hold a whole row, so 7 is too little for 8 pixels, while 13 is then
  // taken as it is, without rounding.
  EXPECT_EQ(LowLight_AllocImage(nullptr, 8, 8, PIXEL_GRAY, image, 7), PERR_INVALID_ARG);
  ASSERT_EQ(LowLight_AllocImage(nullptr, 8, 8, PIXEL_GRAY, image, 13), POK);
  EXPECT_EQ(image.i32Pitch[0], 13);
  EXPECT_EQ(LowLight_CopyImage(image, TestImage(PIXEL_GRAY, 8, 8)), PERR_UNSUPPORTED);
  // Equal plane sizes are not enough: the two formats differ in chroma order, and copying does not
  // swap it.
  EXPECT_EQ(LowLight_CopyImage(TestImage(PIXEL_NV12, 8, 8), TestImage(PIXEL_NV21, 8, 8)), PERR_INVALID_ARG);
}

TEST(LowLightImages, AspectIsTheNearerOne) {
  // 1.5 is 0.17 from 4:3 and 0.28 from 16:9, while 1.6 below is 0.27 from 4:3 and 0.18 from 16:9.
  EXPECT_EQ(LowLight_ChooseAspect({3000, 2000}), (Size{4, 3}));
  EXPECT_EQ(LowLight_ChooseAspect({1920, 1200}), (Size{16, 9}));
}

TEST(LowLightStatistics, HistogramSamplesOnlyLumaOnAGrid) {
  struct Case {
    uint32_t format;
    int width, level;
    uint64_t samples;
  };
  // The expected counts follow from grid steps of 8, 2 and 1: 4000 by 20 gives 500 columns and the
  // two whole steps that fit into 20 rows.
  for (const Case& c : {Case{PIXEL_NV21, 4000, 40, 500 * 2}, Case{PIXEL_YUYV, 600, 40, 300 * 10},
                        Case{PIXEL_YUYV_ALT, 512, 90, 512 * 20}}) {
    TestImage image(c.format, c.width, 20);
    // In packed formats one byte of each pair is luma, the first or the second, hence 40 or 90. In
    // NV21 both are luma, but a step of 8 meets only even columns, which hold 40.
    View_Fill(image.plane(0).as<Pixel2>(), {40, 90});
    LowLightContext context;
    LowLight_LumaHistogram(context, image);
    LowLightHistogram expected{};
    expected[c.level] = c.samples;
    EXPECT_EQ(context.histogram, expected) << c.format;
    EXPECT_TRUE(context.concentrated);
  }
}

TEST(LowLightStatistics, ASpreadHistogramGivesItsMedian) {
  TestImage image(PIXEL_NV12, 200, 200);
  FillRandom(image.plane(0), 2, 20, 120);
  LowLightContext context{.thresholdMode = LowLightThresholdMode::kAutomatic};
  // Levels spread evenly from 20 to 120 have their median near 70.
  EXPECT_NEAR(LowLight_LumaHistogram(context, image), 70, 1);
  EXPECT_FALSE(context.concentrated);
  EXPECT_EQ(context.thresholdMode, LowLightThresholdMode::kNone);
}

TEST(LowLightStatistics, OtsuLooksInsideTheDominantPart) {
  using Mode = LowLightThresholdMode;
  LowLightHistogram histogram{};
  histogram[20] = histogram[40] = 450;
  histogram[220] = 100;
  const LowLightThreshold inner = LowLight_MultiOtsuLevel(histogram, 1000, Mode::kAutomatic);
  EXPECT_EQ(inner.mode, Mode::kLowerPart);
  // The first split sets 220 apart from the 900 darker samples. These are split again, halfway
  // between 20 and 40.
  EXPECT_EQ(inner.level, 30);
  // The fraction counts in 1024ths: 450 * 1024 / 1000 is 460.8, cut to 460.
  EXPECT_EQ(inner.fraction, 460);
  // Here the outer split is returned, halfway between 40 and 220.
  EXPECT_EQ(LowLight_MultiOtsuLevel(histogram, 1000, Mode::kAutomatic, Mode::kAutomatic).level, 130);
}

TEST(LowLightStatistics, SceneClassChangesAt35And60) {
  // Each change is tested from both sides, with all samples at one level so that the histogram's
  // brightness is not in doubt.
  for (const auto& [level, expected] : {std::pair{34, 2}, {35, 1}, {59, 1}, {60, 0}}) {
    LowLightHistogram histogram{};
    histogram[level] = 1000;
    EXPECT_EQ(static_cast<int>(LowLight_SceneClass(histogram)), expected) << level;
  }
  EXPECT_EQ(LowLight_SceneClass({}), LowLightSceneClass::kDark);
}

}  // namespace
}  // namespace zeph::test
