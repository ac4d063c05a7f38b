/*
 * Stamps highlight spots into a black picture and compares the result with values worked out by
 * hand. A test writes spots into ctx_.spotMap and calls render(), which must build the shape masks
 * before it stamps them. Coverage lands in coverage_ and light in ctx_.output, and the tests check
 * either or both.
 */
#include "bokeh/render/scatter.h"

#include "support/bokeh_render.h"
#include "support/plane_cases.h"

namespace zeph::test {
namespace {

/// A black, fully blurred picture without spots, and masks up to 17 pixels: the occlusion gain is 373.
class Scatter : public testing::Test {
 protected:
  static constexpr int kSide = 17, kGain = 373;

  Scatter() {
    ctx_.topLevel = 100;
    View_Fill(ctx_.levelMap.view(), 100);
    View_Fill(ctx_.spotMap.view(), 1);
    View_Fill(ctx_.output.luma.view(), 0);
    View_Fill(ctx_.output.chroma.view(), {128, 128});
  }

  void render(int rotationCode = 0) {
    ASSERT_EQ(Vozirev_BuildShapeMasks(ctx_, rotationCode, kSide), POK);
    ASSERT_EQ(Vozirev_RenderSpots(ctx_, coverage_), POK);
  }

  const Owned<TaskPool> pool_ = TaskPool_CreateOwned(3);
  StageContext ctx_{{60, 120}, pool_.get()};
  TestPlane<uint8_t> coverage_{60, 120};
};

TEST_F(Scatter, OneSpotReproducesItsTurnedShapeAcrossBandsAndAtTheBorder) {
  cv::Mat shape = cv::Mat::zeros(kSide, kSide, CV_8U);
  // The shape has no symmetry, so a wrong quarter turn or a mirrored copy cannot match.
  for (const cv::Rect part : {cv::Rect(2, 0, 3, kSide), {5, 2, 10, 2}, {5, 13, 5, 4}}) shape(part) = 255;
  ASSERT_EQ(Vozirev_SetShapeImage(ctx_, AsView(shape)), POK);
  // A stamp reaches 8 pixels to either side, so this one spans columns -4 to 12 and loses its
  // first four.
  const Point centre{4, 52};
  ctx_.spotMap.at(centre.x, centre.y) = 90;
  // 90 * 255 >> 7 is 179, and 255 * 373 * 179 >> 10 >> 8 leaves 64.
  const int covered = (255 * kGain * (90 * 255 >> 7) >> 10) >> 8;

  for (int code = 0; code < 4; ++code) {
    // Spots are painted over what the luma holds, so it is cleared for the next turn. coverage_ is
    // not cleared, because render() has to overwrite it.
    View_Fill(ctx_.output.luma.view(), 0);
    render(code);
    const ConstView<uint8_t> lit = AsView(shape);
    const auto expected = [&](int x, int y) {
      const int u = x - centre.x + kSide / 2, v = y - centre.y + kSide / 2;
      return lit.contains(u, v) && lit.at(u, v) ? covered : 0;
    };
    cv::Mat wanted(coverage_.height, coverage_.width, CV_8U);
    wanted.forEach<uint8_t>([&](uint8_t& cell, const int* at) { cell = expected(at[1], at[0]); });
    EXPECT_TRUE(AreNear(AsCvMat(coverage_.view()), wanted, 1)) << code;
    EXPECT_TRUE(AreNear(AsCvMat(ctx_.output.luma.view()), wanted, 1)) << code;
    cv::rotate(shape.clone(), shape, cv::ROTATE_90_COUNTERCLOCKWISE);
  }
}

TEST_F(Scatter, OverlappingStampsSaturateWithoutSeams) {
  AsCvMat(ctx_.spotMap.view()).col(30) = 12;
  render();
  double least, most;
  cv::minMaxLoc(AsCvMat(coverage_.view())({30, 10, 1, 100}), &least, &most);
  // 12 * 255 >> 7 gives the 23. A pixel of the column lies under 17 stamps, which makes about 110.
  EXPECT_NEAR(least, 255 * (1 - std::pow(1 - kGain * 23 / 262144.0, kSide)), 4);  // composing two bands truncates
  EXPECT_LE(most - least, 3);

  View_Fill(ctx_.spotMap.view(), 90);
  render();
  cv::minMaxLoc(AsCvMat(coverage_.view()), &least);
  EXPECT_GE(least, 254);
}

TEST_F(Scatter, ColourSpotsPaintTheirMeanAlsoBeyondTheReciprocalTable) {
  ctx_.bColorSpot = true;
  View_Fill(ctx_.work.luma.view(), 200);
  View_Fill(ctx_.work.chroma.view(), {40, 220});
  AsCvMat(ctx_.spotMap.view())({20, 40, 20, 20}) = 90;
  // The table is built for i32MaxBlurLevel, and level 4 must give the same colours as level 100.
  // Chroma (15, 25) is luma (30, 50) inside the spots; (15, 45) is luma row 90, while the stamps
  // end at row 67.
  for (const int maxLevel : {100, 4}) {
    ctx_.i32MaxBlurLevel = maxLevel;
    ASSERT_EQ(Vozirev_BuildReciprocalTable(ctx_), POK);
    View_Fill(ctx_.output.luma.view(), 0);
    View_Fill(ctx_.output.chroma.view(), {128, 128});
    render();
    EXPECT_NEAR(ctx_.output.luma.at(30, 50), 200, 2);
    EXPECT_NEAR(ctx_.output.chroma.at(15, 25)[0], 40, 1);
    EXPECT_NEAR(ctx_.output.chroma.at(15, 25)[1], 220, 1);
    EXPECT_EQ(ctx_.output.chroma.at(15, 45), (Pixel2{128, 128}));
  }
}

}  // namespace
}  // namespace zeph::test
