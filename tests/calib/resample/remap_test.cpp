/*
 * Checks the single pass that turns the rectification maps, warps them by a homography and samples
 * both cameras through them. `expectedLuma` does the same in separate OpenCV steps, and the tests
 * compare luma with it, while chroma is checked against block means worked out by hand. The engine
 * holds pointers to the fixture's frames, so a test that edits a frame changes the input of the
 * next run. The diagonal form is further limited to masks, which it returns as row and column
 * spans.
 */
#include "calib/resample/remap.h"

#include <opencv2/imgproc.hpp>

#include "support/platform_hooks.h"
#include "support/scene_renderer.h"

namespace zeph::test {
namespace {

constexpr Size kFrame{600, 160}, kMap{300, 80};
constexpr Mat3D kIdentity = Mat3_Identity<double>();
constexpr Mat3D kSlightTurn{1.004, -0.02, 1.3, 0.021, 0.997, -2.6, 1e-5, -2e-5, 1};

struct Outputs {
  explicit Outputs(Size grid, int chromaStep = 1)
      : mainY(grid.width, grid.height),
        mainUV(grid.width / chromaStep, grid.height / chromaStep),
        auxY(grid.width, grid.height) {}
  operator RemappedPlanes() const { return {mainY, mainUV, auxY}; }

  TestPlane<uint8_t> mainY;
  TestPlane<Pixel2> mainUV;
  TestPlane<uint8_t> auxY;
};

class Remap : public testing::Test {
 protected:
  Remap() {
    engine.pMainImg = &frames.main;
    engine.pAuxImg = &frames.aux;
    setMaps(0);
  }

  /// Both cameras at half size, from column `left` on.
  void setMaps(float left) {
    for (auto [x, y] :
         {std::tie(engine.pRectMainMapX, engine.pRectMainMapY), std::tie(engine.pRectAuxMapX, engine.pRectAuxMapY)}) {
      ASSERT_EQ(x.allocate(kMap) | y.allocate(kMap), POK);
      for (int i = 0; i < kMap.width * kMap.height; ++i) {
        // One running index fills the map, so its rows must follow each other without gaps. With
        // `left` 0 the last column holds 598 and the last row 158.
        x.data[i] = left + 2 * (i % kMap.width);
        y.data[i] = 2 * (i / kMap.width);
      }
    }
  }

  /// The stage step by step: turn the maps, warp them, and sample through them.
  cv::Mat expectedLuma(const TestImage& frame, const Mat3D& homography, int degree,
                       int border = cv::BORDER_REFLECT_101) {
    cv::Mat maps[] = {AsCvMat(engine.pRectMainMapX).clone(), AsCvMat(engine.pRectMainMapY).clone()}, luma;
    for (cv::Mat& map : maps) {
      // OpenCV numbers its turns 0, 1 and 2 for 90 degrees clockwise, 180, and 90
      // counter-clockwise, hence the division. Only the layout turns; the values remain positions
      // in the unturned frame.
      if (degree != 0) cv::rotate(map.clone(), map, degree / 90 - 1);
      // Without the inverse flag OpenCV takes the homography as leading from the map to the
      // output. Output pixels that fall outside the map repeat the position at its edge.
      cv::warpPerspective(map.clone(), map, cv::Matx33d(homography.data()), map.size(), cv::INTER_LINEAR,
                          cv::BORDER_REPLICATE);
    }
    cv::remap(AsCvMat(frame.plane(0)), luma, maps[0], maps[1], cv::INTER_LINEAR, border);
    return luma;
  }

  StereoFrames frames = RenderStereoScene(CardScene(kFrame));
  EngineContext engine;
  Owned<TaskPool> pool = TaskPool_CreateOwned(2);
};

TEST_F(Remap, LumaMatchesSeparateStepsAtEveryDegree) {
  setMaps(-7.25f);
  for (const int degree : {0, 90, 180, 270}) {
    const Outputs out(degree % 180 ? Size{kMap.height, kMap.width} : kMap);
    ASSERT_EQ(Rectify_RemapPair(engine, pool.get(), {kIdentity, kSlightTurn, degree}, out), POK);
    EXPECT_TRUE(AreNear(AsCvMat(out.mainY), expectedLuma(frames.main, kIdentity, degree), 1)) << degree;
    EXPECT_TRUE(AreNear(AsCvMat(out.auxY), expectedLuma(frames.aux, kSlightTurn, degree), 6)) << degree;
    EXPECT_TRUE(out.mainY.paddingIntact() && out.mainUV.paddingIntact() && out.auxY.paddingIntact());
  }
}

TEST_F(Remap, ChromaIsABlockMeanWithVFirstAtEitherSize) {
  frames.main.fillRandom(1);
  const View<Pixel2> source = frames.main.plane(1).as<Pixel2>();
  for (const auto& [format, step] : {std::pair{PIXEL_NV21, 1}, {PIXEL_NV12, 1}, {PIXEL_NV12, 2}}) {
    frames.main.u32Format = format;
    const Outputs out(kMap, step);
    ASSERT_EQ(Rectify_RemapPair(engine, pool.get(), {kIdentity, kIdentity, 0}, out), POK);
    for (int i = 0; i < out.mainUV.width * out.mainUV.height; ++i) {
      // Map entries are twice their index and chroma has half the luma's size, so output (x, y)
      // averages the chroma block that starts at (x, y). The output has V first; in NV12 the
      // source has it second, so `v` is 1 there.
      const int x = i % out.mainUV.width * step, y = i / out.mainUV.width * step, v = format == PIXEL_NV12;
      const int right = std::min(x + 1, source.width - 1), below = std::min(y + 1, source.height - 1);
      const int sum = source.at(x, y)[v] + source.at(right, y)[v] + source.at(x, below)[v] + source.at(right, below)[v];
      ASSERT_EQ(out.mainUV.at(x / step, y / step)[0], (sum + 2) / 4) << x << ' ' << y;
    }
  }
}

TEST_F(Remap, TheMainIsFilteredOnRequestAndTheAuxBroughtToItsBrightness) {
  AsCvMat(frames.aux.plane(0)) *= 0.7;
  engine.i32MainFilterMode = 2;
  const Outputs out(kMap);
  ExpectAllocationFailuresReported([&] { return Rectify_RemapPair(engine, nullptr, {kIdentity, kIdentity, 0}, out); });
  const cv::Mat luma = AsCvMat(frames.main.plane(0));
  // The blur writes into the main frame's own memory, where `expectedLuma` then reads it. It must
  // come after the run, or the frame would be filtered twice.
  cv::GaussianBlur(luma.clone(), luma, {5, 5}, 0, 0, cv::BORDER_REPLICATE);
  EXPECT_TRUE(AreNear(AsCvMat(out.mainY), expectedLuma(frames.main, kIdentity, 0), 1));
  EXPECT_NEAR(cv::mean(AsCvMat(out.auxY))[0], cv::mean(AsCvMat(out.mainY))[0], 6);
}

TEST_F(Remap, MarginsDegreesAndSizesAreCheckedAndWildValuesAreSafe) {
  const Outputs out(kMap);
  const auto run = [&](int degree, const Mat3D& main = kIdentity) {
    return Rectify_RemapPair(engine, nullptr, {main, kIdentity, degree}, out);
  };
  EXPECT_EQ(run(45), PERR_INVALID_ARG);
  EXPECT_EQ(run(90), PERR_INVALID_ARG);
  setMaps(-300.5f);
  EXPECT_EQ(run(0), PERR_BAD_STATE);
  // The guard value is still there, so neither the bad arguments nor the excessive margin let a
  // run write to this pixel.
  EXPECT_EQ(out.mainY.at(0, 0), kGuardByte);
  setMaps(-300);
  EXPECT_EQ(run(0, {1, 0, 0, 0, 1, 0, 0.01, 0, NAN}), POK);
  engine.pRectMainMapX.at(9, 9) = NAN;
  engine.pRectMainMapY.at(20, 9) = 1e30f;
  EXPECT_EQ(run(0), POK);
}

TEST_F(Remap, TheDiagonalFormWritesWithinTheRefinedMasksOnly) {
  setMaps(-40);
  cv::Mat mask = cv::Mat::zeros(kMap.height, kMap.width, CV_8U), refinedMask;
  cv::fillConvexPoly(mask, std::vector<cv::Point>{{4, 40}, {150, 10}, {290, 40}, {150, 70}}, 1);
  // The call fills both lists: `rows` gets the covered columns of a row, `columns` the covered
  // rows of a column.
  std::vector<PixelSpan> rows(kMap.height), columns(kMap.width);
  const Outputs out(kMap);
  ExpectAllocationFailuresReported([&] {
    return Rectify_RemapPairDiagonal(engine, pool.get(), nullptr, {kSlightTurn, kIdentity, 0},
                                     {AsView(mask), AsView(mask), rows, columns}, out);
  });

  cv::Mat spans = cv::Mat::zeros(mask.size(), CV_8U);
  for (int y = 0; y < kMap.height; ++y) {
    if (!rows[y].empty()) spans.row(y).colRange(rows[y].first, rows[y].end) = 1;
  }
  cv::warpPerspective(mask, refinedMask, cv::Matx33d(kSlightTurn.data()), mask.size());
  // The spans may differ from OpenCV's warped mask in under a fiftieth of the mask's area. The
  // diamond has about 8600 pixels, so roughly 170 may be off.
  EXPECT_LT(cv::countNonZero(spans != refinedMask), cv::countNonZero(mask) / 50);
  EXPECT_TRUE(columns[0].empty() && columns[150].contains(40));
  EXPECT_TRUE(
      AreNear(AsCvMat(out.mainY), expectedLuma(frames.main, kSlightTurn, 0, cv::BORDER_CONSTANT).mul(spans), 8));
  EXPECT_EQ(out.mainUV.at(0, 0), (Pixel2{0, 0}));
  // This pixel lies within the mask, but its map entry is -40 + 2 * 14 = -12, left of the frame,
  // so it gets neutral chroma. Pixel (0, 0) above lies outside the mask and gets zeros.
  EXPECT_EQ(out.mainUV.at(14, 38), (Pixel2{128, 128}));
  EXPECT_EQ(cv::countNonZero(AsCvMat(out.auxY) & (mask == 0)), 0);
  EXPECT_GT(out.auxY.at(150, 40), 0);
}

}  // namespace
}  // namespace zeph::test
