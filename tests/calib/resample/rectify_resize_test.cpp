/*
 * Checks the sampling of two camera frames through rectification maps, where an output pixel is
 * the rounded mean of a 2x2 block. `makeMaps` draws random positions, `reference` computes the
 * same means from a copy of the plane with a wide border, and the tests compare luma, chroma and
 * aux output with it. The plain form mirrors the frame at its edges, while the diagonal form
 * leaves black what its masks do not cover. The last test fixes how far the maps may reach outside
 * the frame.
 */
#include "calib/resample/rectify_resize.h"

#include <opencv2/imgproc.hpp>

#include "calib/resample/map_margin.h"
#include "engine/image/brightness.h"
#include "support/images.h"
#include "support/platform_hooks.h"

namespace zeph::test {
namespace {

constexpr Size kFrame{600, 40};
constexpr Size kGrid{302, 22};  // more than one run of positions in a row

class RectifyResize : public testing::Test {
 protected:
  RectifyResize() {
    frame.fillRandom(1);
    engine.pCaliData.emplace();
    engine.bCaliDone = true;
    engine.pPoolBands = TaskPool_CreateOwned(2);
  }

  /// Both cameras get maps with random positions from `low` to that far beyond the frame's last whole block.
  void makeMaps(float low) {
    cv::RNG random(2);
    for (Plane<float>* map :
         {&engine.pRectMainMapX, &engine.pRectMainMapY, &engine.pRectAuxMapX, &engine.pRectAuxMapY}) {
      const bool isX = map == &engine.pRectMainMapX || map == &engine.pRectAuxMapX;
      // For `low` 0 the limit in x is 598, where the last whole block of a 600 wide frame starts;
      // for -9.5 it is 607.5, which is equally far outside on the other side.
      const float high = (isX ? kFrame.width : kFrame.height) - 2 - low;
      ASSERT_EQ(map->allocate(kGrid), POK);
      random.fill(AsCvMat(*map), cv::RNG::UNIFORM, low, high);
      // The random fill excludes its upper bound, so one entry is set to it by hand.
      map->at(4, 4) = high;
    }
  }

  /// Block means from a padded copy; `shift` is 1 for the chroma.
  static cv::Mat reference(const cv::Mat& plane, ConstCoordinateMaps maps, int shift, int border) {
    constexpr int kPad = 16;
    cv::Mat padded, means(kGrid.height, kGrid.width, plane.type());
    // The value matters only for a constant border: 0 for luma, and 128, which is neutral, for
    // chroma.
    cv::copyMakeBorder(plane, padded, kPad, kPad, kPad, kPad, border, cv::Scalar::all(128 * shift));
    for (int y = 0; y < means.rows; ++y) {
      for (int x = 0; x < means.cols; ++x) {
        // The position is cut to an integer first and halved for chroma afterwards: -9.5 becomes
        // -9, then -5, and lands at 11 in the padded copy. The padding of 16 keeps such blocks
        // inside it.
        const cv::Rect block((int(maps.x.at(x, y)) >> shift) + kPad, (int(maps.y.at(x, y)) >> shift) + kPad, 2, 2);
        const cv::Scalar sum = cv::sum(padded(block));
        for (int c = 0; c < plane.channels(); ++c) means.ptr(y, x)[c] = (int(sum[c]) + 2) >> 2;
      }
    }
    return means;
  }

  cv::Mat expectedLuma(ConstCoordinateMaps maps, int border) const {
    return reference(AsCvMat(frame.plane(0)), maps, 0, border);
  }
  cv::Mat expectedChroma(int border) const {
    return reference(AsCvMat(frame.plane(1).as<Pixel2>()), Rectify_MainMaps(engine), 1, border);
  }

  EngineContext engine;
  TestImage frame{PIXEL_NV21, kFrame.width, kFrame.height};
  TestPlane<uint8_t> luma{kGrid.width, kGrid.height}, aux{kGrid.width, kGrid.height};
  TestPlane<Pixel2> chroma{kGrid.width, kGrid.height}, halfChroma{kGrid.width / 2, kGrid.height / 2};
};

cv::Mat EverySecondPixel(const cv::Mat& image) {
  cv::Mat half;
  cv::resize(image, half, {}, 0.5, 0.5, cv::INTER_NEAREST);
  return half;
}

TEST_F(RectifyResize, TakesBlockMeansOfAMirroredFrame) {
  // Even with `low` 0 the chroma leaves its plane: x = 598 halves to 299, and the block also needs
  // column 300 of a plane 300 wide. There the edge pixel is repeated, whereas maps that leave the
  // frame themselves get mirrored chroma.
  for (const auto& [low, chromaBorder] : {std::pair{0.f, cv::BORDER_REPLICATE}, {-9.5f, cv::BORDER_REFLECT_101}}) {
    makeMaps(low);
    ASSERT_EQ(Rectify_RunRSR(engine, frame, frame, {luma, chroma, aux}), POK);
    EXPECT_TRUE(AreNear(AsCvMat(luma), expectedLuma(Rectify_MainMaps(engine), cv::BORDER_REFLECT_101)));
    EXPECT_TRUE(AreNear(AsCvMat(aux), expectedLuma(Rectify_AuxMaps(engine), cv::BORDER_REFLECT_101)));
    EXPECT_TRUE(AreNear(AsCvMat(chroma), expectedChroma(chromaBorder)));
    ASSERT_EQ(Rectify_RunRSR(engine, frame, frame, {luma, halfChroma, aux}, false), POK);
    EXPECT_TRUE(AreNear(AsCvMat(halfChroma), EverySecondPixel(AsCvMat(chroma))));
    EXPECT_TRUE(luma.paddingIntact() && chroma.paddingIntact() && halfChroma.paddingIntact() && aux.paddingIntact());
  }
}

TEST_F(RectifyResize, PutsVFirstAndMatchesTheBrightness) {
  makeMaps(0);
  TestImage nv12(PIXEL_NV12, kFrame.width, kFrame.height, 0), dark(PIXEL_NV12, kFrame.width, kFrame.height);
  View_Fill(nv12.plane(0), 140);
  View_Fill(nv12.plane(1).as<Pixel2>(), {10, 200});
  View_Fill(dark.plane(0), 100);
  // Pitches of zero have to be accepted, as the next call must succeed with them.
  nv12.i32Pitch[0] = nv12.i32Pitch[1] = 0;
  ASSERT_EQ(Rectify_RunRSR(engine, nv12, dark, {luma, chroma, aux}), POK);
  EXPECT_EQ(chroma.at(7, 9), (Pixel2{200, 10}));
  // The aux frame is filled with 100 and the main one with 140, so a value above 115 shows that
  // the aux was raised towards the main.
  EXPECT_GT(aux.at(7, 9), 115);
}

TEST_F(RectifyResize, TheDiagonalCanvasIsBlackOutsideItsSpans) {
  makeMaps(-9.5f);
  const cv::Rect covered(11, 3, 280, 14);
  for (Plane<uint8_t>* mask : {&engine.pRectMainMask, &engine.pRectAuxMask}) {
    ASSERT_EQ(mask->allocateZeroed(kGrid), POK);
    AsCvMat (*mask)(covered) = 1;
  }
  const auto masked = [&](const cv::Mat& image) {
    cv::Mat kept = cv::Mat::zeros(image.size(), image.type());
    image(covered).copyTo(kept(covered));
    return kept;
  };
  ExpectAllocationFailuresReported([&] { return Rectify_RunRSRDiagonal(engine, frame, frame, {luma, chroma, aux}); });
  EXPECT_TRUE(AreNear(AsCvMat(luma), masked(expectedLuma(Rectify_MainMaps(engine), cv::BORDER_CONSTANT))));
  EXPECT_TRUE(AreNear(AsCvMat(aux), masked(expectedLuma(Rectify_AuxMaps(engine), cv::BORDER_CONSTANT))));
  EXPECT_TRUE(AreNear(AsCvMat(chroma), masked(expectedChroma(cv::BORDER_CONSTANT))));

  ASSERT_EQ(Rectify_RunRSRDiagonal(engine, frame, frame, {luma, halfChroma, aux}, false), POK);
  cv::Mat expectedHalf = cv::Mat::zeros(halfChroma.height, halfChroma.width, CV_8UC2);
  // A half-size pixel counts as covered when its 2x2 group touches the mask: columns 11 to 290
  // become 5 to 145, and rows 3 to 16 become 1 to 8. Its value still comes from the even pixel,
  // such as column 10, so the picture is sampled here without masking it first.
  const cv::Rect touched(5, 1, 141, 8);
  EverySecondPixel(expectedChroma(cv::BORDER_CONSTANT))(touched).copyTo(expectedHalf(touched));
  EXPECT_TRUE(AreNear(AsCvMat(halfChroma), expectedHalf));
}

TEST_F(RectifyResize, OnlyTheOutlineCanBeTooFarOutside) {
  makeMaps(0);
  const auto run = [&] { return Rectify_RunRSR(engine, frame, frame, {luma, chroma, aux}); };
  int column = 10;
  for (const float wild : {NAN, INFINITY, -INFINITY, 3e9f, -1e6f}) {
    // These entries lie in row 5, columns 10 to 19, away from the outline, so they must not fail
    // the run.
    engine.pRectMainMapX.at(column, 5) = engine.pRectMainMapY.at(column + 1, 5) = wild;
    column += 2;
  }
  EXPECT_EQ(run(), POK);

  for (const auto& [x, margin] :
       {std::pair{-0.5f, 1}, {598.5f, 1}, {-300.f, 300}, {-300.5f, 301}, {1e30f, INT32_MAX}}) {
    engine.pRectAuxMapX.at(0, 3) = x;
    EXPECT_EQ(Rectify_GetMapMargin(Rectify_AuxMaps(engine), kFrame), margin);
    EXPECT_EQ(run(), margin <= 300 ? POK : PERR_BAD_STATE) << x;
  }

  // The aux map still holds 1e30 on its outline, which alone would give `PERR_BAD_STATE`, so the
  // arguments have to be checked before the margin.
  EXPECT_EQ(Rectify_RunRSR(engine, frame, frame, {luma, halfChroma, aux}), PERR_INVALID_ARG);
  EXPECT_EQ(Rectify_RunRSRDiagonal(engine, frame, frame, {luma, chroma, aux}), PERR_INVALID_ARG);
  frame.i32Pitch[1] = kFrame.width - 1;
  EXPECT_EQ(run(), PERR_INVALID_ARG);
}

}  // namespace
}  // namespace zeph::test
