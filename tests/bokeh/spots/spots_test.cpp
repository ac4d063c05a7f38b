/*
 * Checks how bright pixels become spots, in three stages: finding highlights and gating those that
 * are no compact lights, turning a highlight into either a stamp or a weight, and deciding whether
 * a picture has enough spots for art bokeh. The fixture paints the same scene into the work image
 * and the larger picture, and build() then fills ctx_.highlightMap and ctx_.gateMap from it. The
 * later tests set the maps or the mask directly.
 */
#include "bokeh/spots/spot_regions.h"
#include "bokeh/spots/spot_weights.h"
#include "support/bokeh_render.h"

namespace zeph::test {
namespace {

/// A grey picture with a compact light, a thin line and a large lamp, all white. Spots may have up to 72 pixels.
class Highlights : public testing::Test {
 protected:
  Highlights() {
    paint({0, 0, 600, 500}, 110);
    paint({20, 20, 5, 6}, 255);
    // The line has 60 pixels, fewer than the limit of 72, so only its shape can rule it out. The
    // lamp has 1600 and fails by size; the light above has 30.
    paint({100, 20, 60, 1}, 255);
    paint({200, 20, 40, 40}, 255);
    View_Fill(ctx_.picture.plane(1), 128);
    View_Fill(ctx_.work.chroma.view(), {128, 128});
  }

  // Takes work coordinates and doubles them for the picture, so that both shine modes see the same
  // scene.
  void paint(cv::Rect rect, int luma) {
    AsCvMat(ctx_.work.luma.view())(rect) = luma;
    AsCvMat(ctx_.picture.plane(0))({rect.tl() * 2, rect.size() * 2}) = luma;
  }

  void build(int shineMode = kShineModeWork) { ASSERT_EQ(Vozirev_BuildSpotWeightMaps(ctx_, shineMode), POK); }

  /// At the light, the line and the lamp.
  static std::array<int, 3> probe(ConstView<uint8_t> map) { return {map.at(22, 22), map.at(130, 20), map.at(220, 40)}; }

  StageContext ctx_{{600, 500}, nullptr};
};

TEST_F(Highlights, TheRampStartsJustBelowWhiteAndEarlierInADarkPicture) {
  const auto firstHighlight = [&](int background) {
    // Painting the whole area first removes the three lights, so that only the ramp in row 1 can
    // give highlights.
    paint({0, 0, 600, 500}, background);
    for (int luma = 0; luma < 256; ++luma) paint({luma, 1, 1, 1}, luma);
    build();
    EXPECT_EQ(ctx_.highlightMap.at(255, 1), ctx_.i32SpotA ? ctx_.i32SpotB : 0);
    // Highlights run without a gap up to luma 255, so their number gives the first one: 7 nonzero
    // pixels mean 249. With no highlight at all the result is 256.
    return 256 - cv::countNonZero(AsCvMat(ctx_.highlightMap.view()));
  };
  EXPECT_EQ(firstHighlight(110), 249);
  EXPECT_EQ(firstHighlight(0), 234);
  ctx_.i32SpotA = 0;
  EXPECT_EQ(firstHighlight(110), 256);
}

TEST_F(Highlights, OnlyCompactLightsPassTheGateAndTheFilters) {
  for (const int shineMode : {kShineModeWork, kShineModeSource}) {
    // The context outlives a pass of the loop, so the settings changed further down are reset
    // here.
    ctx_.i32RenderVariant = 0;
    ctx_.i32CapturePolicyFlag = false;
    build(shineMode);
    EXPECT_EQ(probe(ctx_.highlightMap), (std::array{64, 64, 64}));
    EXPECT_EQ(probe(ctx_.gateMap), (std::array{0, 128, 128}));
    ctx_.i32CapturePolicyFlag = true;
    build(shineMode);
    EXPECT_EQ(probe(ctx_.highlightMap), (std::array{64, 0, 0}));
    ctx_.i32RenderVariant = kRenderVariantArtBokeh;
    build(shineMode);
    // Art bokeh does not drop the gated lights but keeps them at a sixteenth, 4 instead of 64.
    EXPECT_EQ(probe(ctx_.highlightMap), (std::array{64, 4, 4}));
  }
}

TEST_F(Highlights, ColourSpotsAndTheZoomBoostAddDimmerLights) {
  paint({0, 300, 600, 200}, 60);
  paint({100, 400, 4, 4}, 200);
  paint({200, 400, 4, 4}, 200);
  // Chroma has half the resolution, so this colours just the first of the two spots, luma pixels
  // 100 to 103.
  AsCvMat(ctx_.work.chroma.view())({50, 200, 2, 2}) = cv::Scalar(200, 128);
  // A strip that touches the lamp, whose last column is 239. Its luma of 230 lies below the ramp
  // even for a black picture, which starts at 234, so the zoom boost must have added column 242.
  paint({240, 20, 10, 40}, 230);
  ctx_.bColorSpot = ctx_.i32ZoomEffectFlag = true;
  build();
  EXPECT_EQ(ctx_.highlightMap.at(101, 401), 64);
  EXPECT_EQ(ctx_.highlightMap.at(201, 401), 0) << "grey";
  EXPECT_EQ(ctx_.highlightMap.at(242, 40), 64);
  EXPECT_EQ(ctx_.gateMap.at(242, 40), kSpotRegionMark);
  EXPECT_EQ(ctx_.highlightMap.at(243, 40), 0) << "too far from the lamp";
}

TEST(SpotWeights, AHighlightIsEitherStampedOrHeavy) {
  const struct {
    // A spot of 1 means that nothing is stamped. The second and third rows differ only in the
    // gate: the ratio pool ignores it and stamps 90 twice, while the gated pool turns the stamp
    // into a weight of 1417. A focus weight of 19 suppresses even a highlight of 255.
    uint8_t focusWeight, highlight, sharpness, gate;
    std::array<int, 2> ratio, gated;  // weight and spot
  } cases[] = {
      {0, 0, 1, 0, {126, 1}, {15, 1}},    {0, 255, 1, 0, {1, 90}, {1, 90}},   {0, 255, 1, 128, {1, 90}, {1417, 1}},
      {10, 64, 27, 0, {12, 10}, {1, 10}}, {19, 255, 1, 0, {126, 1}, {15, 1}}, {0, 128, 122, 0, {5, 1}, {28, 1}},
      {127, 0, 126, 0, {1, 1}, {1, 1}},
  };
  StageContext ctx({4, 4}, nullptr);
  ASSERT_EQ(Vozirev_BuildDiscKernels(ctx, 35), POK);
  const TestPlane<uint8_t> focusWeight(4, 4), sharpness(4, 4), heavy(4, 4);
  const auto outcome = [&] { return std::array<int, 2>{ctx.spotWeights.at(0, 0), ctx.spotMap.at(0, 0)}; };
  for (const auto& c : cases) {
    focusWeight.at(0, 0) = c.focusWeight;
    sharpness.at(0, 0) = c.sharpness;
    ctx.highlightMap.at(0, 0) = c.highlight;
    ctx.gateMap.at(0, 0) = c.gate;
    // Both pools write the same two maps, so the outcome has to be read before the second one
    // runs.
    Vozirev_SpotRatioPool(ctx, {focusWeight, sharpness});
    EXPECT_EQ(outcome(), c.ratio);
    Vozirev_SpotGatedPool(ctx, {focusWeight, sharpness}, heavy);
    EXPECT_EQ(outcome(), c.gated);
    EXPECT_EQ(heavy.at(0, 0), c.gate ? 255 : 0);
  }
}

TEST(SpotWeights, ArtBokehNeedsEnoughPixelsAndRegions) {
  VozirevContext ctx;
  InitRenderContext(ctx, nullptr, kRenderPathScatter);
  for (const int lastLength : {9, 10}) {
    cv::Mat mask = cv::Mat::zeros(10, 100, CV_8U);
    // Five separate lines, the last 9 or 10 pixels long. The reported counts are not plain totals
    // of the mask, which has 409 or 410 lit pixels; one more pixel lifts both counts to the
    // accepted 72 and 4.
    for (int y = 0; y < 10; y += 2) mask({0, y, y < 8 ? 100 : lastLength, 1}) = 255;
    ASSERT_EQ(Vozirev_CountSpots(AsView(mask), ctx.spotTuning, ctx.spotStats), POK);
    int32_t pixels, regions;
    EXPECT_EQ(Vozirev_GetSpotStats(ctx, pixels, regions), lastLength == 10);
    EXPECT_EQ(pixels, lastLength == 10 ? 72 : 71);
    EXPECT_EQ(regions, lastLength == 10 ? 4 : 3);
  }
}

}  // namespace
}  // namespace zeph::test
