#include "api/session.h"
#include "support/handle.h"
#include "support/no_opencl.h"
#include "support/platform_hooks.h"

namespace zeph::test {
namespace {

TEST(Lifecycle, ModesChooseTheEngineAndBadOnesLeaveNoHandle) {
  for (const int32_t mode : {1, 2, 3, 4}) {
    const Handle handle(mode);
    EXPECT_EQ(handle->hEnhancer->i32Mode, mode % 2 ? kEngineDepthAndRefocus : kEngineRefocusOnly);
    EXPECT_EQ(handle->hEnhancer->i32MaxBlurLevel, mode >= 3 ? 600 : 100);
  }
  for (const int32_t mode : {0, 5, -1}) {
    VozirevSession stale;
    ZephHandle handle = &stale;
    EXPECT_EQ(VLM_ZEPH_InitEx(&handle, mode, 2), PERR_INVALID_ARG);
    EXPECT_EQ(handle, nullptr);
  }
  EXPECT_EQ(VLM_ZEPH_InitEx(nullptr, 1, 2), PERR_INVALID_ARG);
  EXPECT_EQ(VLM_ZEPH_Uninit(nullptr), POK);
}

TEST(Lifecycle, InitUnwindsFromEveryFailedAllocation) {
  const NoOpenClDriver noDriver;  // the nets make thousands of allocations, which the back end's own tests fail
  const LogCapture quiet;
  ExpectAllocationFailuresSurvived([] {
    ZephHandle handle = nullptr;
    const Result result = VLM_ZEPH_Init(&handle, ZEPH_MODE_CAPTURE);
    EXPECT_EQ(handle != nullptr, result == POK);
    VLM_ZEPH_Uninit(&handle);
    return result;
  });
}

TEST(Lifecycle, ResetEntersLowLightModeAndForgetsTheCrop) {
  const Handle handle;
  const HDRRect crop{1, 2, 30, 40};
  VLM_ZEPH_SetHDRCaptureParam(handle, &crop);
  EXPECT_EQ(handle->rtHDR, crop);
  EXPECT_EQ(VLM_ZEPH_Reset(handle), POK);
  EXPECT_EQ(handle->i32CaptureMode, VLM_ZEPH_LLS_MODE);
  EXPECT_EQ(handle->rtHDR, Rect{});
  EXPECT_EQ(VLM_ZEPH_Reset(nullptr), PERR_INVALID_ARG);
}

TEST(Logging, EachLevelAddsItsLines) {
  const Handle handle;
  for (const auto& [level, lineCount] : {std::pair{-1, 0u}, {1, 3u}, {2, 4u}, {0, 0u}}) {
    VLM_ZEPH_SetLogLevel(level);
    const LogCapture log;
    VLM_ZEPH_SetDOFRangeParam(handle, 1, 50);
    ASSERT_EQ(log.lines().size(), lineCount);
    if (level != 2) continue;
    EXPECT_TRUE(log.lines()[0].text.ends_with("]: VLM_ZEPH_SetDOFRangeParam, begin"));
    EXPECT_EQ(log.lines()[1].tag, "Velmora_SDK_L2");
    EXPECT_EQ(log.lines()[3].tag, "Velmora_SDK_L1");
    EXPECT_EQ(log.count("VLM_ZEPH_SetDOFRangeParam, end cost time "), 1);
  }
}

}  // namespace
}  // namespace zeph::test
