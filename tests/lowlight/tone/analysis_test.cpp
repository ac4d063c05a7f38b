/*
 * Checks the statistics that the tone stage takes from a frame and the tables it builds from them.
 * Two-level images with known shares of dark and bright pixels go through the analysis, and the
 * resulting percentages, factors and curves are compared with fixed numbers. The table builders
 * are also called directly and held to their end points, symmetry, order and, for the gains, a
 * closed formula.
 */
#include "lowlight/tone/histogram_peaks.h"
#include "lowlight/tone/tone_analysis.h"
#include "support/images.h"

namespace zeph::test {
namespace {

/// The left 60 % at one level and the rest at another.
ToneState Analyse(int left, int right, ToneState tone = {}, bool wholeFrame = true) {
  const TestImage image(PIXEL_NV21, 640, 64);
  View_Fill(image.plane(0), right);
  View_Fill(image.plane(0).crop({0, 0, 384, 64}), left);
  View_Fill(image.plane(1), 128);
  // The analysis reads its settings from `tone` and writes its results into the same object, so
  // the caller gets both back.
  EXPECT_EQ(LowLight_AnalyseTone(nullptr, BrightenFrame_FromImage(image), tone, wholeFrame), POK);
  return tone;
}

TEST(ToneAnalysis, StrengthFollowsTheShareOfDarkPixels) {
  struct Case {
    int left, right, brightLimit, darkPercent, whiteFactor;
  };
  for (const Case& c : {Case{100, 100, 128, 0, 17408}, Case{20, 30, 128, 50, 17408}, Case{20, 220, 128, 21, 12032},
                        Case{2, 30, 128, 40, 17408}, Case{20, 255, 90, 50, 9728}, Case{50, 160, 90, 0, 15616}}) {
    const ToneState tone = Analyse(c.left, c.right, {.lBrightLimit = c.brightLimit});
    EXPECT_EQ(tone.lDarkPercent, c.darkPercent) << c.left << " and " << c.right;
    EXPECT_EQ(tone.lWhiteFactor, c.whiteFactor);
    // In this table 16384 stands for a factor of 1, so the curve lifts level 1 by about 5 % only
    // if there are dark pixels.
    EXPECT_EQ(tone.gainCurve[1], c.darkPercent > 0 ? 17187 : 16384);
  }
  // The expected value is close to 1024 * ln(101), which is 4725.9.
  EXPECT_NEAR(Analyse(100, 100).lLogMean, 4725, 1);
}

TEST(ToneAnalysis, OnlyTwoStrongDistantPeaksAreBacklight) {
  const auto spread = [](int upperHeight) {
    LowLightHistogram histogram;
    for (int bin = 0; bin < 256; ++bin) {
      // Two triangles centred on bins 20 and 220. The lower peak is 1000 high; the upper one is
      // 600 in the first call and 80 in the second, too weak to count.
      histogram[bin] = 100 * std::max(10 - std::abs(bin - 20), 0) + upperHeight * std::max(10 - std::abs(bin - 220), 0);
    }
    return LowLight_PeakSpreadPercent(histogram);
  };
  EXPECT_EQ(spread(60), 157);
  EXPECT_EQ(spread(8), 100);
}

TEST(ToneAnalysis, RegionsAndTheReducedCopyChangeTheCurves) {
  // The rectangle reaches past the image on three sides and has to be cut to it. What remains is
  // columns 0 to 300, within the dark 384, so its mean is exactly 20.
  const ToneState dark = Analyse(20, 220, {.lRegionCount = 1, .rcRegion = {Rect{-50, -50, 300, 900}}});
  EXPECT_EQ(dark.lRegionMean, 20);
  EXPECT_EQ(dark.lCurveStrength, 200);
  const ToneState bright = Analyse(20, 220, {.lRegionCount = 1, .rcRegion = {Rect{400, 0, 640, 64}}});
  EXPECT_EQ(bright.lCurveStrength, 120);
  EXPECT_EQ(bright.lDarkPercent, 14);

  // Without the whole-frame flag the range found, 20 to 120, is stretched to 0 to 255, while
  // neutral chroma stays at 128.
  const ToneState stretched = Analyse(20, 120, {}, false);
  EXPECT_EQ(stretched.luts.luma[20], 0);
  EXPECT_EQ(stretched.luts.luma[120], 255);
  EXPECT_EQ(stretched.luts.chroma[128], 128);
}

TEST(ToneTables, ContrastCurveIsARisingSThroughBlackGreyAndWhite) {
  const auto lut = Analyse(200, 200, {.lContrast = 192}).luts.luma;
  EXPECT_TRUE(std::ranges::is_sorted(lut));
  EXPECT_EQ(lut[0], 0);
  EXPECT_NEAR(lut[128], 128, 1);
  EXPECT_GE(lut[255], 254);
  // The two checked points mirror each other about the middle: 53 + 202 and 32 + 223 are both 255.
  EXPECT_NEAR(lut[53], 32, 1);
  EXPECT_NEAR(lut[202], 223, 1);
}

TEST(ToneTables, DarkRegionWeights) {
  ToneState tone{.lDarkRegionMode = 2};
  LowLight_BuildDarkRegionTable(tone);
  // The weights rise to 1024, a factor of 1, at level 32.
  for (const auto& [level, weight] : {std::pair{0, 0}, {1, 7}, {5, 84}, {30, 985}, {31, 1007}, {32, 1024}}) {
    EXPECT_EQ(tone.darkWeights[level], weight) << level;
  }
}

TEST(ToneTables, GainsFollowTheirFormulaAndSaturate) {
  for (const double light : {0.0, 0.5, 4.0, 8.0}) {
    ToneGainTable table;
    ASSERT_EQ(LowLight_BuildGainTable(nullptr, light, table), POK);
    EXPECT_TRUE(std::ranges::is_sorted(table.entries)) << light;
    // `a` bounds the exponent, as tanh stays below 1. A light of 0 makes every gain 1, and at 4
    // the factor can reach about 204, or 52000 in units of 1 / 256, so the limit of 32767 takes
    // effect.
    const double a = 1.33 * light, rate = 8 / (1024 * std::pow(a + 0.0625, 0.25));
    for (const int offset : {1, 5, 402, 2001, 32767}) {
      const double gain = std::exp(a * std::tanh((offset + 3) / 4.0 * rate / 2));
      EXPECT_NEAR(table.centre()[offset], std::min(256 * gain, 32767.0), 1.5) << light << " at " << offset;
      // Negative offsets darken, but by a tenth at most: the inverse gain moves only 25.6 of the
      // 256, so the value never falls below 230.4.
      EXPECT_NEAR(table.centre()[-offset], 25.6 / gain + 230.4, 1) << light << " at " << -offset;
    }
  }
}

TEST(BorderWeights, FallFromTheCentreToMirroredCorners) {
  BorderWeightTable table;
  LowLight_BuildBorderWeightTable({300, 260}, table, true, 0.7f, 1);
  std::vector<uint16_t> top(300), middle(300), bottom(300);
  LowLight_BorderWeightRow(top, table, 0, 260);
  LowLight_BorderWeightRow(middle, table, 130, 260);
  LowLight_BorderWeightRow(bottom, table, 259, 260);
  // Rows 0 and 259 are equally far from the centre and must match, as must each row read
  // backwards.
  EXPECT_EQ(top, bottom);
  EXPECT_EQ(top, std::vector(top.rbegin(), top.rend()));
  EXPECT_EQ(top[1], 43);
  EXPECT_EQ(top[2], 63);
  EXPECT_EQ(middle[0], 700);
  // The centre has the full weight of 1024, which leaves a gain unchanged.
  EXPECT_EQ(middle[150], 1024);
}

}  // namespace
}  // namespace zeph::test
