/*
 * Checks how depth camera data corrects stereo matches and steers their costs. Depth codes grow
 * with distance and 0 is a hole; a code becomes a disparity as the conversion scale over the code,
 * plus an offset. The DepthCamera tests write a scene straight into the state and the working
 * maps, run a correction and probe single pixels. DepthPrior covers the blending of a prior into
 * the costs and the tuning of the offset, and the free tests cover the edge mask, the confidence
 * and the resampling. Disparities in the maps are in sixteenths of a pixel.
 */
#include <gtest/gtest.h>

#include "stereo/depth_camera/corrections.h"
#include "stereo/depth_camera/prior.h"
#include "stereo/depth_camera/trust_maps.h"

namespace zeph::test {
namespace {

/// A textureless match of 20 pixels everywhere, and a depth camera that sees one plane.
class DepthCamera : public testing::Test {
 protected:
  static constexpr Size kSize{320, 240};
  static constexpr int kMatch = Disparity_ToQ4(20);

  // The zeroed luma plane is passed as the depth input to set up the state at this size. The codes
  // that the tests rely on are written to state.depthCodes afterwards, so the fills must follow
  // the calls that prepare the planes.
  void SetUp() override {
    ASSERT_EQ(maps.allocate(kSize), POK);
    ASSERT_EQ(Stereo_BuildIndexMaps(nullptr, kSize, kSize, indexMaps), POK);
    ASSERT_EQ(luma.allocateZeroed(kSize), POK);
    ASSERT_EQ(Stereo_SetDepthFusionInputs(state, kSize, {.depthCodes = luma, .frameSize = kSize}), POK);
    View_Fill(maps.checked, kMatch);
    View_Fill(maps.texture, 0);
    View_Fill(maps.uniqueness, 100);
    View_Fill(state.depthCodes, 100);
  }

  bool isValid(int x, int y) const { return job.isValid(maps.checked.at(x, y)); }

  Plane<uint8_t> luma;
  DepthFusionState state;
  StereoWorkingMaps maps;
  StereoIndexMaps indexMaps;
  // Refers to the other members instead of copying them, so what a test changes in the state or
  // the maps takes effect in the next correction. It is declared after them because members are
  // initialised in order of declaration.
  const DepthCorrection job{nullptr, state, maps, indexMaps, 0};
};

TEST_F(DepthCamera, AHoleAsLongAsTheParallaxTowardANearerSurfaceIsAShadow) {
  // Parallaxes of 10 and 50 pixels, with a hole between them that the dilation narrows to 39.
  View_Fill(state.depthCodes.crop({60, 0, 105, 240}), 0);
  View_Fill(state.depthCodes.crop({105, 0, 320, 240}), 20);
  // A baseline of 32 gives parallaxes that differ by 50 - 10 = 40, which fits the hole of 39.
  // Halved to 16 it gives 5 and 25, and a difference of 20 is too short. With the opposite sign
  // the shadow would fall on the other side. The first four cases are the same baseline seen at
  // four rotations.
  const struct {
    int degree;
    float x, y;
    bool isShadow;
  } cases[] = {{0, 32, 0, true},    {90, 0, 32, true},  {180, -32, 0, true},
               {270, 0, -32, true}, {0, -32, 0, false}, {0, 16, 0, false}};
  for (const auto& [degree, x, y, isShadow] : cases) {
    // The state keeps a pointer to this local, so it has to be set again for each case.
    const DepthCamCalibration calibration{0, 0, 0, 0, 0, 0, x, y, 0, 0, 0, 0, 0, 1000, 1000};
    state.input.calibration = &calibration;
    state.input.degree = degree;
    // Restores the matches that the previous case invalidated.
    View_Fill(maps.checked, kMatch);
    ASSERT_EQ(Stereo_InvalidateDepthShadows(job, 1, 1), POK);
    EXPECT_EQ(isValid(80, 100), !isShadow) << degree << " " << x;
    EXPECT_TRUE(isValid(55, 100) && isValid(110, 100));
  }
}

TEST_F(DepthCamera, NearMatchesInALargeHoleGoByTheirBrightnessAndOnlyWithinTheRegion) {
  View_Fill(state.depthCodes.crop({40, 20, 280, 220}), 0);
  luma.at(150, 100) = 60;
  luma.at(151, 100) = 100;
  luma.at(152, 100) = luma.at(200, 100) = 101;
  // The last four words bound the corrected area here: column 200 lies beyond 180 and keeps its
  // match until the call without a region reaches it.
  state.input.region = {0, 0, 319, 239, 10, 10, 180, 200};
  ASSERT_EQ(Stereo_CorrectNearHolesInRegion(job, luma), POK);
  // A brightness of 60 leaves the match alone, 100 halves its uniqueness to 50, and 101 rejects
  // it.
  EXPECT_EQ(maps.uniqueness.at(150, 100), 100);
  EXPECT_EQ(maps.uniqueness.at(151, 100), 50);
  EXPECT_FALSE(isValid(152, 100));
  EXPECT_TRUE(isValid(200, 100));
  ASSERT_EQ(Stereo_CorrectNearHoles(job, luma), POK);
  EXPECT_FALSE(isValid(200, 100));

  DepthRegionWords region{10, 20, 30, 40};
  ASSERT_EQ(Stereo_RotateDepthRegion(region, 180, {100, 80}), POK);
  // Corners are inclusive, so half a turn maps x to 99 - x and y to 79 - y, and the two corners
  // swap to keep the smaller one first: 99 - 30 = 69 and 79 - 40 = 39. The second box was left at
  // zero and lands on the far corner.
  EXPECT_EQ(region, (DepthRegionWords{69, 39, 89, 59, 99, 79, 99, 79}));
}

TEST_F(DepthCamera, BurntOutHolesBelowAFaceArePushedBack) {
  const Rect face{100, 40, 140, 80};
  const int32_t upright = 1;
  state.input.faces = {&face, &upright, 1};
  // Gives the scene a farther surface at 5, the disparity that the hole below the face is expected
  // to take.
  View_Fill(maps.checked.crop({200, 0, 320, 240}), Disparity_ToQ4(5));
  for (const int y : {30, 110}) {
    luma.at(120, y) = 255;
    state.depthCodes.at(120, y) = 0;
  }
  ASSERT_EQ(Stereo_CorrectNearHoles(job, luma), POK);
  EXPECT_EQ(maps.checked.at(120, 110), Disparity_ToQ4(5));
  EXPECT_EQ(maps.checked.at(120, 30), kMatch);
}

TEST_F(DepthCamera, OnlyANearPlaneThatFillsTheViewIsFlattened) {
  View_Fill(maps.checked.crop({0, 0, 160, 240}), Disparity_ToQ4(31));
  // A code of 100 now converts to 2000 / 100 = 20 pixels, which does not count as near, so the map
  // stays as it is.
  state.input.conversion.scale = 2000;
  ASSERT_EQ(Stereo_FlattenFlatScene(job), POK);
  EXPECT_EQ(maps.checked.at(300, 9), kMatch);

  // A code of 80 converts to 2000 / 80 = 25 pixels, but 72 of the 240 rows are holes, and with 30
  // percent missing the plane does not fill the view.
  View_Fill(state.depthCodes, 80);
  View_Fill(state.depthCodes.crop({0, 0, 320, 72}), 0);
  ASSERT_EQ(Stereo_FlattenFlatScene(job), POK);
  EXPECT_EQ(maps.checked.at(300, 9), kMatch);

  state.input.region = {0, 72, 319, 239, 0, 72, 319, 239};
  ASSERT_EQ(Stereo_FlattenFlatSceneInRegion(job), POK);
  // The region starts below the holes, so the plane fills it. Row 9 lies above the region and
  // changes too: the region limits what is examined, not what is flattened.
  EXPECT_EQ(maps.checked.at(300, 9), Disparity_ToQ4(26));
}

TEST_F(DepthCamera, LargeSaturatedPatchesAndTheirSurroundingsAreNotTrusted) {
  View_Fill(state.ir.crop({40, 40, 80, 80}), 255);
  View_Fill(state.ir.crop({250, 40, 258, 48}), 255);
  ASSERT_EQ(Stereo_IrSaturationMask(nullptr, state.depthCodes, state.ir, state.confidenceCodes, luma), POK);
  // Column 90 is past the patch of 40 x 40 by 10 columns and is still masked, while the patch of 8
  // x 8 is too small to be masked even at its centre.
  EXPECT_EQ(luma.at(90, 60), 127);
  EXPECT_EQ(luma.at(150, 60), 255);
  EXPECT_EQ(luma.at(254, 44), 255);
}

/// Codes of `low`, raised by `across` from column 20 on and by `down` from row 20 on.
Plane<uint8_t> SteppedCodes(Size size, int low, int across, int down) {
  Plane<uint8_t> codes;
  // ASSERT_EQ needs a function that returns void, so a helper with a result uses EXPECT_EQ.
  EXPECT_EQ(codes.allocate(size), POK);
  for (int y = 0; y < size.height; ++y) {
    for (int x = 0; x < size.width; ++x) codes.at(x, y) = low + (x >= 20 ? across : 0) + (y >= 20 ? down : 0);
  }
  return codes;
}

TEST(DepthEdgeMask, StepsWhoseSquaresAddUpTo20AreMarkedEightPixelsWide) {
  // 40 rows make 4 bands of 10, so the corner at (19, 19) has the row below it in the next band.
  constexpr Size kSize{48, 40};
  constexpr int kThreshold = 20;
  const Owned<TaskPool> pool = TaskPool_CreateOwned(2);
  // The threshold is inclusive, as 16 + 4 = 20 is marked. A step of 200 squares to 40000, more
  // than a signed 16-bit value can hold, and must still be marked.
  const struct {
    int low, across, down;
    bool atCorner, alongColumn;
  } cases[] = {
      {0, 5, 0, true, true},     // a hole beside a code of 5: 25
      {10, 4, 0, false, false},  // 16
      {10, 4, 2, true, false},   // 16 + 4, only where both steps meet
      {10, 0, 4, false, false},  // 16 downward
      {20, 200, 0, true, true},
  };
  for (const auto& [low, across, down, atCorner, alongColumn] : cases) {
    SCOPED_TRACE(testing::Message() << low << " " << across << " " << down);
    const Plane<uint8_t> codes = SteppedCodes(kSize, low, across, down);
    Plane<uint8_t> edges;
    ASSERT_EQ(edges.allocateZeroed(kSize), POK);
    ASSERT_EQ(Stereo_DepthEdgeMask(pool.get(), codes, edges, kThreshold), POK);
    EXPECT_EQ(edges.at(19, 19), atCorner ? 255 : 0);
    EXPECT_EQ(edges.at(19, 5), alongColumn ? 255 : 0);
    // Two 9 x 9 dilations reach 8 pixels either way from column 19.
    EXPECT_EQ(edges.at(11, 5), edges.at(19, 5));
    EXPECT_EQ(edges.at(27, 5), edges.at(19, 5));
    EXPECT_EQ(edges.at(10, 5), 0);
    EXPECT_EQ(edges.at(28, 5), 0);
    EXPECT_EQ(edges.at(40, 35), 0);
  }
}

TEST(DepthConfidence, EvenCodesWithinASurfaceOfTheGuideAreTrusted) {
  constexpr Size kSize{64, 48};
  const Owned<TaskPool> pool = TaskPool_CreateOwned(2);
  // Two depths that meet at column 32, with a hole in the near one.
  Plane<uint8_t> codes, guide, confidence;
  ASSERT_EQ(codes.allocate(kSize), POK);
  View_Fill(codes.view(), 50);
  View_Fill(codes.crop({32, 0, 64, 48}), 150);
  View_Fill(codes.crop({2, 2, 6, 6}), 0);
  ASSERT_EQ(guide.allocateZeroed(kSize), POK);
  ASSERT_EQ(confidence.allocate(kSize), POK);
  for (const bool guideHasTheEdge : {true, false}) {
    SCOPED_TRACE(guideHasTheEdge);
    View_Fill(guide.crop({32, 0, 64, 48}), guideHasTheEdge ? 255 : 0);
    // None of the expected values is 77, so a probed pixel that the call did not write shows up.
    View_Fill(confidence.view(), 77);
    ASSERT_EQ(Stereo_DepthConfidence(pool.get(), nullptr, codes, guide, confidence), POK);
    EXPECT_EQ(confidence.at(4, 4), 0);
    EXPECT_EQ(confidence.at(60, 10), 255);
    // Either side of the step the codes differ by 100: a variance of about 2500 unless the guide keeps them apart.
    EXPECT_EQ(confidence.at(31, 40), guideHasTheEdge ? 255 : 0);
    EXPECT_EQ(confidence.at(32, 40), guideHasTheEdge ? 255 : 0);
  }

  // A checkerboard of 2 and 18 has a mean of 10 and a variance of 64 under any wide smoothing.
  for (int y = 0; y < kSize.height; ++y) {
    for (int x = 0; x < kSize.width; ++x) codes.at(x, y) = (x + y) % 2 == 0 ? 2 : 18;
  }
  View_Fill(guide.view(), 0);
  ASSERT_EQ(Stereo_DepthConfidence(pool.get(), nullptr, codes, guide, confidence), POK);
  for (const Point pixel : {Point{0, 0}, Point{31, 24}, Point{63, 47}}) {
    EXPECT_EQ(confidence.at(pixel.x, pixel.y), 135) << pixel.x << " " << pixel.y;  // exp(-0.64) * 256, rounded
  }
}

/// Main images of 64 x 48 matched at half the rows, 32 disparities from -4.
class DepthPrior : public testing::Test {
 protected:
  static constexpr Size kMain{64, 48}, kWorking{64, 24};
  static constexpr int kMinDisparity = -4, kCount = 32;

  void SetUp() override {
    ASSERT_EQ(Stereo_BuildIndexMaps(nullptr, kMain, kWorking, indexMaps), POK);
    ASSERT_EQ(codes.allocate(kMain), POK);
    View_Fill(codes.view(), 100);
    ASSERT_EQ(
        Stereo_SetDepthFusionInputs(
            state, kMain,
            {.depthUsed = true, .depthCodes = codes, .confidenceCodes = codes, .prior = codes, .frameSize = kMain}),
        POK);
    ASSERT_EQ(checked.allocate(kWorking), POK);
    ASSERT_EQ(texture.allocateZeroed(kWorking), POK);
    ASSERT_EQ(trust.confidence.allocate(kMain), POK);
    ASSERT_EQ(trust.irMask.allocate(kMain), POK);
    View_Fill(trust.irMask.view(), 255);
    ASSERT_EQ(costs.allocate(StereoRegion{kWorking}, kCount), POK);
    for (int y = 0; y < kWorking.height; ++y) {
      for (int x = 0; x < kWorking.width; ++x) std::fill_n(costs.pixel(x, y), kCount, 200);
    }
  }

  DepthFusionState state;
  StereoIndexMaps indexMaps;
  Plane<uint8_t> codes, texture;
  Plane<int16_t> checked;
  DepthTrustMaps trust;
  CostVolume costs;
};

TEST_F(DepthPrior, TheCostsOfFlatTrustedPixelsBlendTowardPenaltiesAroundThePrior) {
  // The penalty by distance from the prior's index, constant from a distance of 9 on.
  constexpr uint8_t kPenalties[] = {0, 1, 5, 9, 14, 18, 21, 22, 23, 24};
  DepthPriorVolume volume;
  ASSERT_EQ(Stereo_BuildDepthPriorVolume(kCount, volume), POK);
  const Owned<TaskPool> pool = TaskPool_CreateOwned(2);
  // On the main row of working row 5 the prior is the column, so that each pixel centres elsewhere.
  const int y = indexMaps.rowsToFull[5];
  View_Fill(trust.confidence.view(), 255);
  for (int x = 0; x < kMain.width; ++x) state.prior.at(x, y) = x;
  // Texture is addressed by working row 5, while edges, mask and confidence use the main row y.
  // Each of these pixels departs from the flat, trusted ones in a single respect: a texture of 4
  // still blends, 5 does not.
  texture.at(40, 5) = 4;
  texture.at(41, 5) = 5;
  state.edges.at(42, y) = 255;
  trust.irMask.at(43, y) = 127;
  trust.confidence.at(44, y) = 128;
  trust.confidence.at(45, y) = 0;
  Stereo_FuseDepthPrior(pool.get(), state, trust, volume, texture, indexMaps, costs);

  const auto expectPenalties = [&](int x) {
    SCOPED_TRACE(x);
    // Column 10 centres at 31 - 10 = 21. From column 32 on the prior lies beyond the range, and
    // the centre stays at index 0, the largest disparity.
    const int centre = std::max(0, kCount - 1 - x);  // the index of disparity minD + x
    for (int i = 0; i < kCount; ++i) {
      // A confidence of 255 leaves nothing of the original 200, so the cost is the penalty itself.
      ASSERT_EQ(costs.pixel(x, 5)[i], kPenalties[std::min(std::abs(i - centre), 9)]) << i;
    }
  };
  EXPECT_EQ(costs.pixel(0, 5)[kCount - 1], 200);  // no prior
  for (const int x : {1, 10, 31, 32, 40, 63}) expectPenalties(x);
  for (const int x : {41, 42, 43}) EXPECT_EQ(costs.pixel(x, 5)[0], 200) << x;
  EXPECT_EQ(costs.pixel(44, 5)[0], 100);  // a weight of 128 for a penalty of 0 against a cost of 200
  EXPECT_EQ(costs.pixel(44, 5)[9], 112);  // and for 24: (128 * 24 + 127 * 200) / 255, rounded
  EXPECT_EQ(costs.pixel(45, 5)[0], 200);
  EXPECT_EQ(costs.pixel(40, 4)[0], 200);  // the main row of working row 4 has no prior
}

TEST_F(DepthPrior, TheOffsetMovesByWholePixelsTowardTheMeasuredOneAndIsDistrustedBeyond2) {
  // The offset moves by the gap cut to whole pixels toward zero: 4.2 - 1.5 = 2.7 moves it by 2 to
  // 3.5, and 3.2 - 6 = -2.8 moves it by -2 to 4. The flag is set when the gap exceeds 2, or when
  // there is no depth to compare.
  const struct {
    int16_t disparity;  // Q4, everywhere
    float scale, offset;
    bool depth;
    float expectedOffset;
    bool expectedFlag;
  } cases[] = {
      {Disparity_ToQ4(10), 580, 1.5f, true, 3.5f, true},   // a mean of 10 - 5.8 = 4.2
      {Disparity_ToQ4(10), 610, 3.0f, true, 3.0f, false},  // 3.9
      {Disparity_ToQ4(10), 680, 6.0f, true, 4.0f, true},   // 3.2, from above
      {-8, 50, 0.0f, true, -1.0f, false},                  // -0.5 pixels count as -1: a mean of -1.5
      {Disparity_ToQ4(10), 580, 1.5f, false, 1.5f, true},  // nothing to compare
  };
  for (const auto& [disparity, scale, offset, depth, expectedOffset, expectedFlag] : cases) {
    SCOPED_TRACE(testing::Message() << disparity << " " << scale << " " << offset);
    View_Fill(checked.view(), disparity);
    View_Fill(state.depthCodes.view(), depth ? 100 : 0);
    // None of these take part: a step in depth, a hole, and a disparity that the checks rejected.
    View_Fill(checked.crop({0, 0, 8, 24}), Disparity_ToQ4(30));
    // If these 8 columns counted, the mean in the first case would rise from 4.2 to (8 * 24.2 + 40
    // * 4.2) / 48, about 7.5.
    View_Fill(state.edges.crop({0, 0, 8, 48}), 255);
    View_Fill(checked.crop({8, 0, 16, 24}), Disparity_ToQ4(30));
    View_Fill(state.depthCodes.crop({8, 0, 16, 48}), 0);
    View_Fill(checked.crop({16, 0, 24, 24}), Disparity_Marker(kMinDisparity, DisparityMarker::kSpeckle));
    state.input.conversion = {scale, offset};
    EXPECT_EQ(Stereo_UpdateDepthOffset(state, checked, indexMaps, kMinDisparity), expectedFlag);
    EXPECT_FLOAT_EQ(state.input.conversion.offset, expectedOffset);
  }
}

TEST(DepthFusionState, TheMapsComeToTheMainSizeByNearestSamplesAndTheIrBilinearly) {
  constexpr Size kDepth{8, 6}, kMain{16, 12};
  Plane<uint8_t> codes, confidenceCodes, prior, ir;
  for (Plane<uint8_t>* map : {&codes, &confidenceCodes, &prior, &ir}) ASSERT_EQ(map->allocate(kDepth), POK);
  for (int y = 0; y < kDepth.height; ++y) {
    for (int x = 0; x < kDepth.width; ++x) {
      // Holes on every third diagonal lie right beside valid codes, so any blending between
      // neighbours would change the values compared below.
      codes.at(x, y) = (x + y) % 3 == 0 ? 0 : 10 * y + x;
      confidenceCodes.at(x, y) = 32 * ((x + y) % 8);
      prior.at(x, y) = 60 + 10 * y + x;
      ir.at(x, y) = x % 2 == 0 ? 0 : 128;
    }
  }
  DepthFusionState state;
  ASSERT_EQ(Stereo_SetDepthFusionInputs(state, kMain,
                                        {.depthUsed = true,
                                         .irUsed = true,
                                         .depthCodes = codes,
                                         .confidenceCodes = confidenceCodes,
                                         .prior = prior,
                                         .ir = ir}),
            POK);
  const Owned<TaskPool> pool = TaskPool_CreateOwned(2);
  ASSERT_EQ(Stereo_MapDepthPlanesToMain(state, pool.get()), POK);
  ASSERT_EQ(Stereo_ResizeIrToMain(state, pool.get()), POK);
  for (int y = 0; y < kMain.height; ++y) {
    for (int x = 0; x < kMain.width; ++x) {
      ASSERT_EQ(state.depthCodes.at(x, y), codes.at(x / 2, y / 2)) << x << " " << y;
      ASSERT_EQ(state.confidenceCodes.at(x, y), confidenceCodes.at(x / 2, y / 2)) << x << " " << y;
      ASSERT_EQ(state.prior.at(x, y), prior.at(x / 2, y / 2)) << x << " " << y;
    }
  }
  // Main columns 1 and 2 lie a quarter and three quarters of the way from depth column 0 to 1.
  const uint8_t irRow[] = {0, 32, 96, 96, 32, 32, 96};
  // Main column x samples depth position (x + 0.5) / 2 - 0.5: column 3 gives 1.25, hence 0.75 *
  // 128 = 96. Column 15 gives 7.25, past the last depth column, whose 128 is repeated.
  for (int x = 0; x < 7; ++x) EXPECT_EQ(state.ir.at(x, 5), irRow[x]) << x;
  EXPECT_EQ(state.ir.at(15, 5), 128);
  // The code of 11 at this pixel has a hole beside it, a step large enough for the edge mask, so 0
  // shows that mapping the planes does not mark edges.
  EXPECT_EQ(state.edges.at(3, 3), 0);
}

}  // namespace
}  // namespace zeph::test
