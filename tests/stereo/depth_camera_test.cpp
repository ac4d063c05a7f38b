#include <gtest/gtest.h>

#include "stereo/depth_camera/corrections.h"
#include "stereo/depth_camera/trust_maps.h"

namespace zeph::test {
namespace {

/// A textureless match of 20 pixels everywhere, and a depth camera that sees one plane.
class DepthCamera : public testing::Test {
 protected:
  static constexpr Size kSize{320, 240};
  static constexpr int kMatch = Disparity_ToQ4(20);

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
  const DepthCorrection job{nullptr, state, maps, indexMaps, 0};
};

TEST_F(DepthCamera, AHoleAsLongAsTheParallaxTowardANearerSurfaceIsAShadow) {
  // Parallaxes of 10 and 50 pixels, with a hole between them that the dilation narrows to 39.
  View_Fill(state.depthCodes.crop({60, 0, 105, 240}), 0);
  View_Fill(state.depthCodes.crop({105, 0, 320, 240}), 20);
  const struct {
    int degree;
    float x, y;
    bool isShadow;
  } cases[] = {{0, 32, 0, true},    {90, 0, 32, true},  {180, -32, 0, true},
               {270, 0, -32, true}, {0, -32, 0, false}, {0, 16, 0, false}};
  for (const auto& [degree, x, y, isShadow] : cases) {
    const DepthCamCalibration calibration{0, 0, 0, 0, 0, 0, x, y, 0, 0, 0, 0, 0, 1000, 1000};
    state.input.calibration = &calibration;
    state.input.degree = degree;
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
  state.input.region = {0, 0, 319, 239, 10, 10, 180, 200};
  ASSERT_EQ(Stereo_CorrectNearHolesInRegion(job, luma), POK);
  EXPECT_EQ(maps.uniqueness.at(150, 100), 100);
  EXPECT_EQ(maps.uniqueness.at(151, 100), 50);
  EXPECT_FALSE(isValid(152, 100));
  EXPECT_TRUE(isValid(200, 100));
  ASSERT_EQ(Stereo_CorrectNearHoles(job, luma), POK);
  EXPECT_FALSE(isValid(200, 100));

  DepthRegionWords region{10, 20, 30, 40};
  ASSERT_EQ(Stereo_RotateDepthRegion(region, 180, {100, 80}), POK);
  EXPECT_EQ(region, (DepthRegionWords{69, 39, 89, 59, 99, 79, 99, 79}));
}

TEST_F(DepthCamera, BurntOutHolesBelowAFaceArePushedBack) {
  const Rect face{100, 40, 140, 80};
  const int32_t upright = 1;
  state.input.faces = {&face, &upright, 1};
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
  state.input.conversion.scale = 2000;
  ASSERT_EQ(Stereo_FlattenFlatScene(job), POK);
  EXPECT_EQ(maps.checked.at(300, 9), kMatch);

  View_Fill(state.depthCodes, 80);
  View_Fill(state.depthCodes.crop({0, 0, 320, 72}), 0);
  ASSERT_EQ(Stereo_FlattenFlatScene(job), POK);
  EXPECT_EQ(maps.checked.at(300, 9), kMatch);

  state.input.region = {0, 72, 319, 239, 0, 72, 319, 239};
  ASSERT_EQ(Stereo_FlattenFlatSceneInRegion(job), POK);
  EXPECT_EQ(maps.checked.at(300, 9), Disparity_ToQ4(26));
}

TEST_F(DepthCamera, LargeSaturatedPatchesAndTheirSurroundingsAreNotTrusted) {
  View_Fill(state.ir.crop({40, 40, 80, 80}), 255);
  View_Fill(state.ir.crop({250, 40, 258, 48}), 255);
  ASSERT_EQ(Stereo_IrSaturationMask(nullptr, state.depthCodes, state.ir, state.confidenceCodes, luma), POK);
  EXPECT_EQ(luma.at(90, 60), 127);
  EXPECT_EQ(luma.at(150, 60), 255);
  EXPECT_EQ(luma.at(254, 44), 255);
}

}  // namespace
}  // namespace zeph::test
