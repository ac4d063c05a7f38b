/*
 * Runs the luma and chroma reprocessing on synthetic steps with coarse noise and measures the
 * outcome instead of comparing pixels. A scene is built with known levels on both sides, put into
 * a frame and filtered; then the deviation of a flat part must have dropped while the column means
 * near the step stay put. This allows for methods that differ in detail, as long as they remove
 * blotches and keep edges.
 */
#include "lowlight/reprocess/reprocess.h"

#include <opencv2/imgproc.hpp>

#include "support/lowlight_scenes.h"
#include "support/platform_hooks.h"

namespace zeph::test {
namespace {

/// A step from `left` to `right` under noise whose grains are `grain` pixels wide.
cv::Mat BlotchyStep(Size size, int left, int right, int grain, unsigned seed) {
  cv::Mat blotches, sum;
  // Enlarging a small noise image turns each of its pixels into a blotch. The noise is centred on
  // 128 because bytes cannot be negative, and the blend takes the 128 off again.
  cv::resize(NoisyStep({size.width / grain, size.height / grain}, 128, 128, 3, seed), blotches,
             {size.width, size.height});
  cv::addWeighted(NoisyStep(size, left, right, 0), 1, blotches, 1, -128, sum);
  return sum;
}

/// The flat part is smoother by the factor `gain`, and `blur` pixels from the middle both sides have their levels.
void ExpectCleanerStep(const cv::Mat& after, const cv::Mat& before, double gain, int blur) {
  // Ends 20 columns before the step, so the edge itself does not count as deviation: a width of
  // 202 gives columns 10 to 80, with the step at 101.
  const cv::Rect flat(10, 10, before.cols / 2 - 30, before.rows - 20);
  EXPECT_LT(DeviationOf(after(flat)), gain * DeviationOf(before(flat)));
  // Looks at the left side's middle and at the nearest column on either side that the allowed blur
  // should not reach.
  for (const int x : {before.cols / 4, before.cols / 2 - 1 - blur, before.cols / 2 + blur}) {
    EXPECT_NEAR(cv::mean(after.col(x))[0], cv::mean(before.col(x))[0], 4) << x;
  }
}

TEST(Reprocess, EveryLumaMethodLowersBlotchesAndKeepsAnEdge) {
  const Owned<TaskPool> pool = TaskPool_CreateOwned(4);
  const struct {
    int method, intensity, grain;
    double gain;
  } cases[] = {{kLumaByGuidedFilter, 20, 8, 0.7},      {kLumaByGuidedFilter, -1, 8, 0.8},
               {kLumaByRangeFilter, 19, 4, 0.6},       {kLumaByRangeFilter, -1, 4, 0.7},
               {kLumaByMultiScaleDenoise, 20, 3, 0.8}, {kLumaByMultiScaleDenoise, -1, 3, 0.8}};
  // Each method runs once with a set strength and once with -1, which lets the stage choose it.
  for (const auto& [method, intensity, grain, gain] : cases) {
    SCOPED_TRACE(testing::Message() << method << " at " << intensity);
    // Dark, since the truncated means of the guided filter add to its variance in proportion to the level.
    const cv::Mat luma = BlotchyStep({202, 150}, 15, 135, grain, 1);
    const TestImage image = GreyFrame(PIXEL_NV21, luma);
    const LowLightParam param{.lReprocMethod_Y = method, .lReprocIntensity_Y = intensity};
    ASSERT_EQ(LowLight_ReprocessY(nullptr, pool.get(), image, AsView(luma), param, 70), POK);
    ExpectCleanerStep(LumaOf(image), luma, gain, 0);
    EXPECT_TRUE(image.paddingIntact());
  }
}

TEST(Reprocess, FlatLumaSurvivesTheAutomaticStrength) {
  // There is no noise to measure here, so the automatic strength must cope with an estimate from a
  // flat plane and leave the level alone.
  const cv::Mat luma(101, 102, CV_8U, 77);
  const TestImage image = GreyFrame(PIXEL_SP422, luma);
  ASSERT_EQ(LowLight_ReprocessY(nullptr, nullptr, image, AsView(luma), {.lReprocIntensity_Y = -1}, 0), POK);
  EXPECT_TRUE(AreNear(LumaOf(image), luma));
}

TEST(Reprocess, EveryChromaMethodLowersColourNoiseAndKeepsTheChannelsApart) {
  const Owned<TaskPool> pool = TaskPool_CreateOwned(4);
  // The two channels step in opposite directions, so swapping or blending them would move the
  // column means. Their size is half that of the luma.
  const std::vector<cv::Mat> before{BlotchyStep({121, 75}, 90, 150, 3, 1), BlotchyStep({121, 75}, 170, 110, 3, 2)};
  const cv::Mat luma = NoisyStep({242, 150}, 80, 160, 0);
  for (const auto& [format, method] : {std::pair{PIXEL_NV21, kChromaByRangeFilter},
                                       {PIXEL_I420, kChromaByRangeFilter},
                                       {PIXEL_NV12, kChromaByGuidedFilter}}) {
    SCOPED_TRACE(testing::Message() << std::hex << format);
    const TestImage image = GreyFrame(format, luma);
    // Semi-planar chroma is one matrix with two channels, I420 has two matrices with one each.
    // `mixChannels` numbers channels across its matrices, so the same pairs serve both.
    std::vector<cv::Mat> planes{AsCvMat(image.plane(1).as<Pixel2>())};
    if (format == PIXEL_I420) planes = {AsCvMat(image.plane(1)), AsCvMat(image.plane(2))};
    cv::mixChannels(before, planes, {0, 0, 1, 1});
    const LowLightParam param{.lReprocMethod_UV = method, .lReprocIntensity_UV = 17};
    ASSERT_EQ(LowLight_ReprocessUV(nullptr, pool.get(), image, param), POK);

    // The clones provide allocated matrices of the right size to unpack into, and leave `before`
    // unchanged for the comparison.
    std::vector<cv::Mat> after{before[0].clone(), before[1].clone()};
    cv::mixChannels(planes, after, {0, 0, 1, 1});
    for (const int channel : {0, 1}) ExpectCleanerStep(after[channel], before[channel], 0.7, 3);
    EXPECT_TRUE(AreNear(LumaOf(image), luma));
    EXPECT_TRUE(image.paddingIntact());

    // Comes last because it filters the image again, after the measurements are done.
    ExpectAllocationFailuresReported([&] { return LowLight_ReprocessUV(nullptr, nullptr, image, param); });
  }
}

}  // namespace
}  // namespace zeph::test
