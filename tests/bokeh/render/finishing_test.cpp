// The steps at the destination's size: the source fusion and the texture.
#include "bokeh/render/fusion.h"
#include "bokeh/render/noise.h"
#include "support/bokeh_render.h"

namespace zeph::test {
namespace {

TEST(SourceFusion, TheWeightFallsFromHalfTheInFocusLevel) {
  // The fall starts at 10, half of the in-focus level 20, and loses 15 per level: 18 gives 255 - 8
  // * 15 = 135, and 27 reaches 0.
  std::array<uint8_t, 6> levels{0, 10, 11, 18, 26, 27}, weights;
  Vozirev_SourceWeightRamp(nullptr, PackedView(levels.data(), 6, 1), PackedView(weights.data(), 6, 1), {20, 90}, 10);
  EXPECT_EQ(weights, (std::array<uint8_t, 6>{255, 255, 240, 135, 15, 0}));
}

TEST(SourceFusion, TheSubjectMapKeepsABlurredPixelSharpExceptInShineModeOne) {
  for (const int shineMode : {kShineModeWork, kShineModeSource}) {
    StageContext ctx({40, 40}, nullptr);
    ctx.i32ShineMode = shineMode;
    ctx.inFocusLevel = 10;
    ctx.topLevel = 100;
    View_Fill(ctx.levelMap.view(), 100);
    AsCvMat(ctx.subjectMap.view()).colRange(0, 10) = 255;
    // The source is 100 and the blurred destination 20, so the result tells directly which of them
    // was kept. The level is at its maximum, so without the subject map the blurred value stays.
    View_Fill(ctx.picture.plane(0), 100);
    View_Fill(ctx.destination.luma, 20);
    cv::Mat boundary = cv::Mat::zeros(40, 40, CV_8U);
    ASSERT_EQ(Vozirev_FuseSource(ctx, ctx.source, AsView(boundary)), POK);
    EXPECT_EQ(ctx.destination.luma.at(20, 40), shineMode == kShineModeWork ? 100 : 20);
    EXPECT_EQ(ctx.destination.luma.at(60, 40), 20);
  }
}

/// Level 1, which is sharp, in the upper half; blurred below.
struct NoiseContext : StageContext {
  explicit NoiseContext(Size size, TaskPool* workers = nullptr) : StageContext(size, workers) {
    inFocusLevel = 3;
    // The whole map is filled first and the upper half then overwritten, so these two lines cannot
    // be swapped.
    View_Fill(levelMap.view(), 2);
    View_Fill(levelMap.rows({0, size.height / 2}), 1);
  }

  // Applies the texture to a flat luma of 100 and returns what was added. The difference is kept
  // as float, since grain can also darken.
  cv::Mat texture() {
    View_Fill(destination.luma, 100);
    Vozirev_ApplyNoise(*this, source.luma, destination.luma);
    cv::Mat added;
    AsCvMat(destination.luma).convertTo(added, CV_32F, 1, -100);
    return added;
  }
};

TEST(Texture, SmallDetailsReturnWhereThePictureIsBlurred) {
  NoiseContext ctx({20, 20});
  ctx.noise.mode = 1;
  const View<uint8_t> source = ctx.picture.plane(0);
  View_Fill(source, 50);
  // A deviation of 3 sits in the sharp half at row 10 and again in the blurred half at row 30; the
  // deviation of 4 is too large to count as a small detail. Only the second spot may come back,
  // with its full 3.
  source.at(10, 10) = source.at(10, 30) = 53;
  source.at(30, 30) = 54;
  const cv::Mat added = ctx.texture();
  EXPECT_EQ(added.at<float>(30, 10), 3);
  EXPECT_EQ(cv::countNonZero(added), 1);
}

TEST(Texture, GrainIsRepeatableUnbiasedAndFollowsItsSettings) {
  const Owned<TaskPool> pool = TaskPool_CreateOwned(2);
  NoiseContext ctx({4200, 18}, pool.get());  // wider than the table of draws
  // Measures the grain as a standard deviation and checks in passing that its mean stays near 0.
  // The settings are replaced as a whole, so mode has to be set again afterwards.
  const auto deviation = [&](VozirevNoiseParam noise) {
    ctx.noise = noise;
    ctx.noise.mode = 2;
    cv::Scalar mean, spread;
    cv::meanStdDev(ctx.texture(), mean, spread);
    EXPECT_NEAR(mean[0], 0, 0.6);
    return spread[0];
  };
  for (const int shineMode : {kShineModeWork, kShineModeSource}) {
    ctx.i32ShineMode = shineMode;
    const double plain = deviation({.grainStrength = 6});
    EXPECT_NEAR(plain, shineMode == kShineModeWork ? 6.0 : 8.6, 0.4);  // the gain of each shaping filter
    EXPECT_TRUE(AreNear(ctx.texture(), ctx.texture()));
    // A sparsity of 0.75 leaves grain on a quarter of the pixels, and the deviation goes with the
    // square root: sqrt(0.25) is one half.
    EXPECT_NEAR(deviation({.grainStrength = 6, .grainSparsity = 0.75f}), plain / 2, 0.3);
    // Without grainEverywhere the sharp half stays clean, and half the pixels give 1 / sqrt(2) of
    // the deviation.
    EXPECT_NEAR(deviation({.grainStrength = 6, .grainEverywhere = false}), plain / std::sqrt(2), 0.3);
    for (const int filter : {1, 2, 3}) EXPECT_LT(deviation({.grainStrength = 6, .grainFilter = filter}), 0.8 * plain);
    // Strengths this far below or above the usable range add no grain at all.
    for (const float strength : {0.001f, 21.0f}) EXPECT_EQ(deviation({.grainStrength = strength}), 0);
  }
}

TEST(Texture, ALackOfMemoryIsReportedAndLeavesThePictureAsItWas) {
  NoiseContext ctx({40, 20});
  View_Fill(ctx.picture.plane(0), 50);
  ctx.picture.plane(0).at(30, 30) = 54;
  for (const VozirevNoiseParam noise :
       {VozirevNoiseParam{.mode = 1}, VozirevNoiseParam{.mode = 2, .grainStrength = 6, .grainFilter = 3}}) {
    ctx.noise = noise;
    int failures = 0;
    // Each round lets one more allocation succeed before one fails. The loop ends with the first
    // round in which the call finishes without reaching the planned failure.
    for (int successes = 0;; ++successes, ++failures) {
      View_Fill(ctx.destination.luma, 100);
      PMem_FailAfter(successes);
      const Result result = Vozirev_ApplyNoise(ctx, ctx.source.luma, ctx.destination.luma);
      // Must be read before the next line disarms the failure. Disarming comes ahead of the
      // checks, which may allocate memory themselves.
      const bool failed = !PMem_IsFailurePending();
      PMem_FailAfter(-1);
      if (!failed) break;
      EXPECT_EQ(result, PERR_NO_MEMORY) << noise.mode << " " << successes;
      EXPECT_EQ(cv::countNonZero(AsCvMat(ctx.destination.luma) != 100), 0) << noise.mode << " " << successes;
    }
    // Guards against a loop that ends at once: at least this many allocations must have been made
    // to fail.
    EXPECT_GE(failures, noise.mode == 1 ? 1 : 4) << noise.mode;
  }
}

}  // namespace
}  // namespace zeph::test
