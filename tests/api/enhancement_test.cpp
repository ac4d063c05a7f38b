/*
 * Runs the low-light enhancement on two noisy grey frames and checks the parameters it leaves in
 * the handle, the errors it returns and its use of a stored depth blob. The fixture owns the
 * frames, the output and the capture settings; a test changes the settings and calls enhance. The
 * parameters can be inspected even after a refused call, which is how the percentage scaling is
 * tested.
 */
#include "api/lowlight/iso_tuning.h"
#include "api/session.h"
#include "support/handle.h"
#include "support/lowlight_scenes.h"
#include "support/platform_hooks.h"

namespace zeph::test {
namespace {

class LowLightRoad : public testing::Test {
 protected:
  Result enhance(const LowLightFrameSet& set, const DisparityData* data = nullptr) {
    return VLM_ZEPH_Enhancement(handle, &set, &output, data, &capture);
  }

  Handle handle{ZEPH_MODE_REFOCUS};
  const cv::Mat luma = NoisyStep({120, 100}, 20, 40, 2);
  TestImage first = GreyFrame(PIXEL_NV21, luma), second = GreyFrame(PIXEL_NV21, luma), output{PIXEL_NV21, 120, 100, 2};
  LowLightCaptureInfo capture{.ptFocus = {30, 50}};
};

TEST(LowLightIsoTuning, PicksTheRangeAndForgetsEarlierSettings) {
  LowLightParam param{.refImgNum = 3};
  // One param serves all passes, so the first pass's window of 3 must be set back to 1 by the
  // next. The limits are inclusive: 1250 and 801 share a range, while 800 and below, even -5, fall
  // in the lowest.
  for (const auto& [iso, sharpening, window] :
       {std::tuple{1251, 8, 3}, {1250, 6, 1}, {801, 6, 1}, {800, 10, 1}, {-5, 10, 1}}) {
    ZEPH_ApplyLowLightIsoTuning(param, iso, true);
    EXPECT_EQ(param.lSharpenIntensity, sharpening) << iso;
    EXPECT_EQ(param.lImagePreKernelSize_Y, window) << iso;
    EXPECT_EQ(param.refImgNum, kLowLightChooseReference);
  }
}

TEST_F(LowLightRoad, SkipsUnusableFramesAndFollowsTheReference) {
  PlaneImage blank{};
  capture.i32LightIntensity = 60;
  // Null and blank frames are dropped and the reference index moves along: frame 3 becomes 1 among
  // the two that remain.
  ASSERT_EQ(enhance({4, 3, {nullptr, &first, &blank, &second}}), POK);
  EXPECT_GT(cv::mean(LumaOf(output))[0], 40);
  EXPECT_EQ(handle->pLowLightParam->refImgNum, 1);
  // Here the reference itself is the blank frame, so the index turns negative.
  ASSERT_EQ(enhance({3, 1, {&first, &blank, &second}}), POK);
  EXPECT_LT(handle->pLowLightParam->refImgNum, 0);
}

TEST_F(LowLightRoad, ScalesThePercentagesAndPassesFailuresOn) {
  capture = {.i32Intensity = 45, .i32LightIntensity = 300, .i32SharpenIntensity = 33};
  // One frame is too few, yet the scaled settings are already stored: 45 becomes 5 and 33 becomes
  // 7, while 300 passes through unchanged.
  EXPECT_EQ(enhance({1, 0, {&first}}), PERR_INVALID_ARG);
  EXPECT_EQ(handle->pLowLightParam->lIntensity, 5);
  EXPECT_EQ(handle->pLowLightParam->lLightIntensity, 300);
  EXPECT_EQ(handle->pLowLightParam->lSharpenIntensity, 7);

  capture.i32Intensity = INT32_MAX;
  EXPECT_EQ(enhance({2, 0, {&first, &output}}), PERR_UNSUPPORTED);
  // The last two sets hold two good frames, so they fail on the count of 13 and on a reference
  // index one past the end.
  for (const LowLightFrameSet& bad :
       {LowLightFrameSet{0, -1}, {-3, -9}, {2, 0}, {13, 0, {&first, &second}}, {2, 2, {&first, &second}}}) {
    EXPECT_EQ(enhance(bad), PERR_INVALID_ARG) << bad.lFrameNum;
  }
  EXPECT_EQ(VLM_ZEPH_Enhancement(handle, nullptr, &output, nullptr, &capture), PERR_INVALID_ARG);
}

TEST_F(LowLightRoad, TakesItsMaskFromAStoredBlobAndRefusesADamagedOne) {
  const Handle depthHandle{ZEPH_MODE_REFOCUS};
  ImageMat& map = depthHandle->hEnhancer->pMatDisparity;
  ASSERT_EQ(ImageMat_Create(map, 50, 60, IMT_U8C1), POK);
  NoisyStep({60, 50}, 40, 160, 3).copyTo(AsCvMat(map.view()));
  DisparityData data{};
  ASSERT_EQ(VLM_ZEPH_GetDisparityData(depthHandle, &data), POK);

  VLM_ZEPH_SetLogLevel(2);
  const ScopeExit silence([] { VLM_ZEPH_SetLogLevel(0); });
  const LogCapture log;
  EXPECT_EQ(enhance({2, -1, {&first, &second}}, &data), POK);
  // The focus point is logged in the coordinates of the 120 by 100 frame, not halved to suit the
  // 60 by 50 map.
  EXPECT_EQ(log.count("VLMZPH_GetDepthMaskForLLS Pt.x=30,Pt.y=: 50"), 1);
  data.i32BlobDataSize = 100;
  EXPECT_EQ(enhance({2, -1, {&first, &second}}, &data), PERR_INVALID_ARG);
}

}  // namespace
}  // namespace zeph::test
