/*
 * Covers the stages around registration and merging, each on its own: frame selection, border
 * coverage, noise estimate, detail mask, post filter, format conversion and edge upscaling. The
 * inputs are small synthetic pictures whose correct result can be worked out by hand, and several
 * tests also check that nothing is written into the row padding.
 */
#include <opencv2/imgproc.hpp>

#include "lowlight/fusion/coverage.h"
#include "lowlight/fusion/detail_mask.h"
#include "lowlight/fusion/frame_selection.h"
#include "lowlight/fusion/noise_estimate.h"
#include "lowlight/fusion/post_filter.h"
#include "lowlight/fusion/upscale/edge_upscaler.h"
#include "lowlight/fusion/working_format.h"
#include "support/burst.h"
#include "support/lowlight_scenes.h"

namespace zeph::test {
namespace {

TEST(FusionSelection, ChoosesTheSharpFrameAndDropsTheBlurredOne) {
  const Burst burst = MakeBurst({.shifts = {{0, 0}, {0, 0}}, .noise = 1});
  cv::Mat first = AsCvMat(burst.frames[0].plane(0));
  // `first` shares memory with the burst, so blurring into it changes frame 0 itself; the clone
  // keeps the filter from reading its own output.
  cv::blur(first.clone(), first, {15, 15});
  FusionState state;
  state.lFrameUsed.fill(1);
  FusionChoice choice;
  ASSERT_EQ(Fusion_ChooseReference(nullptr, burst.descriptors(), state, choice), POK);
  EXPECT_EQ(Fusion_SelectFrames(state, 2, choice).frames, FusionVec<int>{1});
}

TEST(FusionSelection, AlwaysHandsOnAReference) {
  // `position` counts within the kept list, not the burst: in the last case, 1 in {0, 3} means
  // frame 3. A limit of 0 sets no cap, while the limit of 3 keeps the scores 90, 90 and 85.
  const struct {
    std::vector<int> scores;
    FusionChoice choice;
    int limit;
    FusionVec<int> kept;
    int position;
  } cases[] = {{{100, 90, 89, 95, 99, 98}, {0, 2}, 0, {0, 1, 3, 4, 5}, 0},
               {{90, 80, 90, 78, 85}, {0, 3}, 3, {0, 2, 4}, 1},
               {{0, 0, 0, 0, 0, 0}, {0, 0}, 0, {0, 1, 2, 3, 4, 5}, 0},
               {{0, 0, 0, 0}, {3, -1}, 2, {0, 3}, 1}};
  for (const auto& [scores, choice, limit, kept, position] : cases) {
    FusionState state{.lInputImgNumber = limit};
    std::copy(scores.begin(), scores.end(), state.lSharpness.begin());
    const FusionSelection selection = Fusion_SelectFrames(state, scores.size(), choice);
    EXPECT_EQ(selection.frames, kept);
    EXPECT_EQ(selection.reference, position);
  }
}

TEST(FusionBorders, FollowTheFirstPassingFrameAndRejectWildModels) {
  std::vector<FusionMotion> motions;
  // With a width of 1000, a shift of 134 still passes and 135 doesn't. The valid area follows the
  // shift of 21, which leaves 979 columns, reported as 980; the 134 of the later frame would leave
  // just 866.
  for (const float shift : {0.f, 135.f, 21.f, 134.f, NAN, -1e20f}) {
    FusionMotion& motion = motions.emplace_back();
    motion.global[2] = shift;
    motion.cells.fill(motion.global);
  }
  for (const int grid : {1, kFusionGrid}) {
    const FusionCoverage coverage = Fusion_TestBorders(motions, 0, grid, {1000, 800});
    EXPECT_EQ(coverage.kept, (FusionVec<int>{0, 2, 3}));
    EXPECT_EQ(coverage.valid, (Rect{0, 0, 980, 800}));
  }
}

TEST(FusionNoise, IsAVariance) {
  // A picture without noise reports 1, not 0, so the estimate has a floor. The tolerance is a
  // sixteenth: 2.25 for a variance of 36.
  for (const auto& [deviation, variance] : {std::pair{0, 1.f}, {6, 36.f}}) {
    float noise = 0;
    std::array<float, 8> bands;
    ASSERT_EQ(Fusion_EstimateNoise(nullptr, nullptr, AsView(NoisyStep({200, 200}, 80, 80, deviation)), noise, bands),
              POK);
    EXPECT_NEAR(noise, variance, variance / 16);
    EXPECT_EQ(bands[7], noise);
  }
}

TEST(FusionDetailMask, CoversTheWholeFrameAndSparesFlatDarkAreas) {
  // Both halves of the step get the same level, so one value must fill the whole mask, borders
  // included. Noise lifts the dark level 20 from 0 to 254.
  for (const auto& [level, noise, expected] : {std::tuple{20, 0, 0}, {30, 0, 52}, {200, 0, 254}, {20, 9, 254}}) {
    const TestPlane<uint8_t> mask(102, 106);
    ASSERT_EQ(Fusion_DetailMask(nullptr, nullptr, AsView(NoisyStep({102, 106}, level, level, noise)), mask, 15, 1024),
              POK);
    EXPECT_EQ(cv::countNonZero(AsCvMat(mask.view()) != expected), 0) << level;
    EXPECT_TRUE(mask.paddingIntact());
  }
}

TEST(FusionPostFilter, SteepensAnEdgeButNotASpeck) {
  const cv::Mat step = NoisyStep({40, 20}, 50, 200, 0);
  AsView(step).at(5, 5) = 90;
  const TestPlane<uint8_t> out(40, 20);
  ASSERT_EQ(Fusion_PostFilter(nullptr, nullptr, AsView(step), out, 16, 5, 10), POK);
  EXPECT_EQ(out.at(5, 5), 90);
  // The bright side of the edge overshoots: 21 * 51 >> 7 = 8, so the pixel becomes 208.
  EXPECT_EQ(out.at(20, 9), 200 + (21 * 51 >> 7));
}

TEST(FusionWorkingFormat, KeepsLumaAndColourThereAndBack) {
  TestImage source = GreyFrame(PIXEL_NV21, NoisyStep({20, 12}, 50, 150, 9));
  // Uniform chroma survives any subsampling, which makes an exact round trip possible, and two
  // unlike values would reveal swapped components.
  View_Fill(source.plane(1).as<Pixel2>(), {30, 220});
  for (const uint32_t format : kFrameFormats) {
    const TestImage between(format, 20, 12), back(PIXEL_NV21, 20, 12);
    ASSERT_EQ(Fusion_ConvertFrame(nullptr, source, between), POK);
    ASSERT_EQ(Fusion_ConvertFrame(nullptr, between, back), POK);
    EXPECT_TRUE(AreNear(LumaOf(between), LumaOf(source)) && AreEqual(back, source) && between.paddingIntact())
        << format;
  }
}

TEST(EdgeUpscaler, KeepsTheLatticeAndFollowsASlantedEdge) {
  const auto draw = [](int factor) {
    cv::Mat_<uint8_t> picture(96 * factor, 60 * factor);
    picture.forEach([&](uint8_t& level, const int* at) {
      // Dividing by the factor samples the same edge at every scale, so pixel (30 * factor, 52 *
      // factor) shows the same point as (30, 52) in the source. That point is 0.2 pixels from the
      // centre of the edge, where interpolation errors would show.
      level = cvRound(128 + 90 * std::tanh(1.6 * ((0.8 * at[1] + 0.6 * at[0]) / factor - 55)));
    });
    return picture;
  };
  const TestImage src = GreyFrame(PIXEL_NV21, draw(1));
  for (const int factor : {2, 3, 4}) {
    // `tooHigh` stretches the height by more than the width, which the upscaler must refuse.
    const TestImage dst(PIXEL_NV21, 60 * factor, 96 * factor), tooHigh(PIXEL_NV21, 60 * factor, 98 * factor);
    ASSERT_EQ(Fusion_EdgeUpscale(nullptr, &src, &dst), POK);
    EXPECT_EQ(dst.plane(0).at(30 * factor, 52 * factor), src.plane(0).at(30, 52));
    EXPECT_GT(PlanePsnr(dst, GreyFrame(PIXEL_NV21, draw(factor))), 38) << factor;
    EXPECT_EQ(cv::countNonZero(ChromaOf(dst) != 128), 0);
    EXPECT_TRUE(dst.paddingIntact());
    EXPECT_EQ(Fusion_EdgeUpscale(nullptr, &src, &tooHigh), PERR_UNSUPPORTED);
  }
}

}  // namespace
}  // namespace zeph::test
