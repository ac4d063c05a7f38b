/*
 * Checks how a blur strength is derived from the depth around the focus, and how the refocus
 * driver turns a stored depth record and a source picture into a blurred one. The fixture keeps
 * one engine per test, feeds it through Run and collects the stages of the latest run, which shows
 * whether the renderer was rebuilt or reused. Other tests cover refusals, where the output holds
 * the source or stays untouched, and the depth masks, one of which needs an earlier run.
 */
#include "engine/drivers/refocus.h"

#include <opencv2/imgproc.hpp>

#include "base/convert/convert.h"
#include "bokeh/vozirev_context.h"
#include "engine/context/lifecycle.h"
#include "engine/drivers/blur_amount.h"
#include "engine/drivers/yuv_resize.h"
#include "support/stored_picture.h"

namespace zeph::test {
namespace {

TEST(BlurAmount, TheFocusMedianIgnoresOutliersAndAveragesAtTheBorder) {
  cv::Mat_<uint8_t> map(8, 8, uint8_t{10});
  map(4, 4) = map(3, 4) = 250;
  EXPECT_EQ(VLMZPH_FocusMedian(AsView(map), {4, 4}), 10);
  map.colRange(0, 2) = 21;  // six of the twelve values at (1, 0)
  // The 5 by 5 window around (1, 0) is cut to columns 0 to 3 and rows 0 to 2. Six values are 21
  // and six are 10, so the two middle ones average to 15.5, rounded up to 16.
  EXPECT_EQ(VLMZPH_FocusMedian(AsView(map), {1, 0}), 16);
  // A focus outside the picture is held at its edge: the last column, 3999, maps to 3999 * 640 /
  // 4000 = 639, and the row -4 to 0.
  EXPECT_EQ(VLMZPH_FocusInMap({INT32_MAX, -4}, {4000, 3000}, {640, 480}), (Point{639, 0}));
}

TEST(BlurAmount, FollowsTheDepthAroundTheFocus) {
  DisparityMapState map;
  map.i32MapOffset = 3;
  map.i32MapScale = 51;  // five values for each disparity
  // At 30 the far side spans (180 - 30) / 5 = 30 disparities and the near side 2. At 120 it is 12
  // against 20, and at 180 it is 0 against 32, which leaves 32 * 11 / 32 = 11. The offset cancels
  // out in these differences.
  EXPECT_NEAR(BlurAmount_Measure(map, {20, 180}, 30), 30, 1e-4);
  EXPECT_NEAR(BlurAmount_Measure(map, {20, 180}, 120), 12, 1e-4) << "the near side shrinks to the far one";
  EXPECT_NEAR(BlurAmount_Measure(map, {20, 180}, 180), 11, 1e-4) << "but no further than to 11/32";

  RenderSettings settings;
  // 17.5 lies halfway between 14 and 21, and its factor halfway between 1 and 1.7. Beyond that the
  // factor stays at 1.7, as the amount of 90 shows.
  for (const auto& [amount, factor] : {std::pair{0.0f, 0.4f}, {14.0f, 1.0f}, {17.5f, 1.35f}, {90.0f, 1.7f}})
    EXPECT_NEAR(BlurAmount_Factor(settings, amount), factor, 1e-5) << amount;
  // Equal bounds leave no interval to interpolate over, so this would expose a division by zero.
  settings.i32BlurAmountLow = settings.i32BlurAmountHigh = 10;
  settings.fBlurCurveWeight = 0.25f;
  EXPECT_EQ(BlurAmount_Factor(settings, 12), 0.75f);
}

TEST(BlurAmount, TheLevelHasItsLimits) {
  struct Case {
    int32_t intensity;
    std::optional<float> factor;
    int32_t shineMode, halfBlur, level;
  };
  // 50 * 1.25 = 62.5 rounds up to 63, while 0.4 is lifted to 1 and a negative intensity gives 0.
  // Shine mode caps the level at 300, but not when there is no factor. Half blur ignores the
  // factor and halves: 7 gives 3.5, rounded to 4, and the maximum of 600 gives 300.
  const Case cases[] = {{50, 1.25f, 0, 0, 63},        {1, 0.4f, 0, 0, 1},          {-3, 1.0f, 0, 0, 0},
                        {INT32_MAX, 1.7f, 0, 0, 600}, {500, 1.0f, 1, 0, 300},      {500, std::nullopt, 1, 0, 500},
                        {7, 1.7f, 0, 1, 4},           {INT32_MAX, 1.0f, 0, 1, 300}};
  for (const Case& test : cases) {
    const RenderSettings settings{.bHalfBlur = test.halfBlur, .i32ShineMode = test.shineMode, .i32MaxBlurLevel = 600};
    EXPECT_EQ(BlurLevel_Choose(settings, test.intensity, test.factor), test.level) << test.intensity;
  }
}

class Refocus : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(Engine_Create(kEngineRefocusOnly, engine), POK);
    stages.clear();
    // Keeps the first four characters of each formatted line plus a space, so the expected strings
    // below are made of such pieces. stages is static because the lambda captures nothing.
    EngineLog_SetCallback([](const char*, const char* format, va_list args) {
      char line[200];
      std::vsnprintf(line, sizeof line, format, args);
      stages += std::string(line).substr(0, 4) + " ";
      return 0;
    });
  }
  void TearDown() override { EngineLog_SetCallback(nullptr); }

  Result Run(const StoredPicture& stored, const PlaneImage& dst, int32_t intensity = 30) {
    const std::vector<uint8_t> record = stored.record();
    const VozirevParam param = stored.focusOnSubject(intensity);
    stages.clear();
    return VLMZPH_DoVozirev(engine.get(), record.data(), record.size(), &stored.source, &param, &dst);
  }

  Result LowLightMask(const PlaneImage& mask) {
    const std::vector<uint8_t> record = picture.record();
    const VozirevParam param = picture.focusOnSubject(0);
    return VLMZPH_GetDepthMaskForLLS(engine.get(), record.data(), record.size(), &picture.source, &param, &mask);
  }

  static inline std::string stages;
  Owned<EngineContext> engine;
  StoredPicture picture;
  TestImage result{PIXEL_NV21, 320, 240};
};

TEST_F(Refocus, KeepsItsRendererOnlyWhileItFits) {
  ASSERT_EQ(Run(picture, result), POK);
  // RFIN marks a newly made renderer: it is missing when just the intensity changes and returns
  // when the method does.
  EXPECT_EQ(stages, "RFIN SSMS MNTP DFTP DF a ");
  ASSERT_EQ(Run(picture, result, 50), POK);
  EXPECT_EQ(stages, "SSMS MNTP DFTP DF a ");
  engine->i32VozirevMethod = 1;
  ASSERT_EQ(Run(picture, result), POK);
  EXPECT_EQ(stages, "RFIN SSMS MNDS DFDS DF a ");
  engine->i32VozirevMethod = 0;
  ASSERT_EQ(Run(picture, result), POK);
  EXPECT_EQ(stages, "RFIN DF a ");

  // Its highlights go with a renderer: a larger source gets the picture that a new engine would give it.
  engine->i32VozirevMethod = 2;
  StoredPicture larger({400, 300});
  AsCvMat(larger.source.plane(0))({40, 40, 6, 6}) = 255;
  TestImage rebuilt(PIXEL_NV21, 400, 300), fresh(PIXEL_NV21, 400, 300);
  // Gives the engine a renderer for the smaller picture first, so that the larger one has
  // something to outgrow.
  ASSERT_EQ(Run(picture, result), POK);
  ASSERT_EQ(Run(larger, rebuilt), POK);
  VLMZPH_Reset(engine.get());
  ASSERT_EQ(Run(larger, fresh), POK);
  EXPECT_TRUE(AreEqual(rebuilt, fresh));
}

TEST_F(Refocus, DecidesWhetherAShallowSceneIsWorthIt) {
  struct Case {
    const char* name;
    int32_t scale;
    bool edges, face;
    int32_t fallbackLevel;
    Result expected;
  };
  const Case cases[] = {{"too shallow", 1, true, false, 10, PERR_NO_REFOCUS},
                        {"with a face", 1, true, true, 0, POK},
                        {"with edges", 4, true, false, 0, POK},
                        {"smooth", 8, false, false, 0, PERR_NO_REFOCUS},
                        {"with a fallback", 8, false, false, 10, POK}};
  for (const Case& test : cases) {
    StoredPicture shallow;
    shallow.mapScale = test.scale;
    if (test.face) shallow.faces = {{32, 19, 48, 35}};
    // Replaces the map with an even slope from 200 down to 82, which has depth but no edges.
    for (int y = 0; y < 60 && !test.edges; ++y) shallow.map.row(y) = 200 - 2 * y;
    VLMZPH_Reset(engine.get());
    engine->i32FallbackBlurLevel = test.fallbackLevel;
    EXPECT_EQ(Run(shallow, result), test.expected) << test.name;
    EXPECT_EQ(bool{AreEqual(result, shallow.source)}, test.expected == PERR_NO_REFOCUS) << test.name;
  }
}

TEST_F(Refocus, FailuresLeaveTheSourceAndBadArgumentsNothing) {
  const std::vector<uint8_t> record = picture.record();
  const VozirevParam param = picture.focusOnSubject(30);
  const auto run = [&](const uint8_t* bytes, size_t size) {
    return VLMZPH_DoVozirev(engine.get(), bytes, size, &picture.source, &param, &result);
  };
  EXPECT_EQ(run(nullptr, record.size()), PERR_INVALID_ARG);
  EXPECT_EQ(run(record.data(), 0), PERR_INVALID_ARG);
  // Bad arguments leave the output as it was made, whereas a record that is one byte short makes
  // the driver copy the source into it.
  EXPECT_TRUE(AreEqual(result, TestImage(PIXEL_NV21, 320, 240)));
  EXPECT_EQ(run(record.data(), record.size() - 1), PERR_BAD_STATE);
  EXPECT_TRUE(AreEqual(result, picture.source));

  // Wipes out the source copied by the previous call, which would otherwise let the last check
  // pass by itself.
  result.fillRandom(5);
  engine->i32RenderVariant = 2;
  EXPECT_EQ(Run(picture, result), PERR_UNSUPPORTED);
  EXPECT_TRUE(AreEqual(result, picture.source));
}

TEST_F(Refocus, TheSourceIsConvertedOrTheCallFails) {
  for (const auto& [from, to] : {std::pair{PIXEL_NV21, PIXEL_BGR24},
                                 {PIXEL_NV21, PIXEL_RGB24},
                                 {PIXEL_NV12, PIXEL_NV21},
                                 {PIXEL_RGB24, PIXEL_NV21},
                                 {PIXEL_BGR24, PIXEL_YUYV}}) {
    const StoredPicture stored({320, 240}, {80, 60}, from);
    TestImage converted(to, 320, 240), expected(to, 320, 240);
    ASSERT_EQ(ImgCvt_Convert(&stored.source, &expected), PRIM_OK);
    EXPECT_EQ(Run(stored, converted, 0), POK);
    EXPECT_TRUE(AreEqual(converted, expected)) << from << " to " << to;
  }
  EXPECT_EQ(Run(picture, TestImage(PIXEL_I420, 320, 240), 0), PERR_UNSUPPORTED);
  EXPECT_EQ(Run(picture, TestImage(PIXEL_NV21, 160, 120), 0), PERR_UNSUPPORTED);
}

TEST_F(Refocus, HandsOutItsLevelsAsTheDepthMask) {
  const TestImage mask(PIXEL_GRAY, 160, 120);
  int32_t width = 0, height = 0;
  EXPECT_EQ(VLMZPH_GetDepthMaskAfterVozirev(engine.get(), &mask), PERR_INVALID_ARG);
  ASSERT_EQ(Run(picture, result), POK);
  ASSERT_EQ(VLMZPH_GetDepthMaskSizeAfterVozirev(engine.get(), &width, &height), POK);
  ASSERT_EQ((Size{width, height}), (Size{160, 120}));
  ASSERT_EQ(VLMZPH_GetDepthMaskAfterVozirev(engine.get(), &mask), POK);
  const cv::Mat blurred = AsCvMat(mask.plane(0)) > VLMZPH_GetDepthMaskThresholdAfterVozirev(engine.get());
  EXPECT_EQ(cv::mean(blurred(StoredPicture::CoreIn({160, 120})))[0], 0);
  EXPECT_EQ(cv::mean(blurred(StoredPicture::BackgroundIn({160, 120})))[0], 255);

  EXPECT_EQ(VLMZPH_GetDepthMaskAfterVozirev(engine.get(), &result), PERR_INVALID_ARG);
  // An amount equal to the lower threshold already counts as too little blur.
  engine->fBlurAmount = engine->fMinBlurLow;
  EXPECT_EQ(VLMZPH_GetDepthMaskAfterVozirev(engine.get(), &mask), PERR_NO_REFOCUS);
}

TEST_F(Refocus, TheLowLightMaskIsZeroOnTheSubjectAndLeavesNothingBehind) {
  picture.map({0, 0, 80, 10}) = 0;  // something in front
  // Four columns wider than the map, so column 82 has no depth behind it and must read 0.
  const TestImage mask(PIXEL_GRAY, 84, 60);
  ASSERT_EQ(LowLightMask(mask), POK);
  const View<uint8_t> values = mask.plane(0);
  EXPECT_EQ(values.at(40, 40), 0);
  EXPECT_GT(values.at(5, 30), 80);
  EXPECT_GT(values.at(5, 5), 0);
  EXPECT_EQ(values.at(82, 30), 0) << "beyond the map";
  EXPECT_TRUE(engine->pMatDisparity.empty() && !engine->pVozirevCtx);

  EXPECT_EQ(LowLightMask(TestImage(PIXEL_GRAY, 80, 59)), PERR_BAD_STATE);
  picture.map = 77;
  ASSERT_EQ(LowLightMask(mask), POK);
  EXPECT_EQ(cv::countNonZero(AsCvMat(values)), 0);
}

TEST_F(Refocus, TheResizerTakesOnlyOneTwoPlaneFormat) {
  const TestImage wide(PIXEL_NV21, 500, 200), other(PIXEL_NV12, 500, 200), tiny(PIXEL_NV21, 4, 4);
  ASSERT_EQ(VLMZPH_ResizeYUV420SP(engine.get(), &picture.source, &wide), POK);
  EXPECT_EQ(wide.plane(0).at(0, 0), picture.source.plane(0).at(0, 0));
  cv::Mat chroma;
  // Read as pairs, so that the interpolation never mixes the two interleaved chroma channels.
  cv::resize(AsCvMat(picture.source.plane(1).as<Pixel2>()), chroma, {250, 100});
  EXPECT_TRUE(AreNear(AsCvMat(wide.plane(1).as<Pixel2>()), chroma, 1));
  EXPECT_EQ(VLMZPH_ResizeYUV420SP(engine.get(), &picture.source, &other), PERR_UNSUPPORTED);
  EXPECT_EQ(VLMZPH_ResizeYUV420SP(engine.get(), &tiny, &wide), PERR_INVALID_ARG);
}

}  // namespace
}  // namespace zeph::test
