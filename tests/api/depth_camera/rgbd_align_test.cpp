// The alignment engine's set-up, as far as the interface's own code goes.
#include "api/depth_camera/rgbd_align.h"

#include <gtest/gtest.h>

#include "support/platform_hooks.h"
#include "zephlens.h"

namespace zeph::test {
namespace {

TEST(RgbdAlign, EachFailingAllocationOfTheSetUpIsNamedAndLeavesNothing) {
  struct Case {
    int64_t successes;
    const char* line;
  };
  // The record, then the working buffer, then the memory manager over it.
  for (const auto& [successes, line] :
       {Case{1, "Base_VLM_RGBDA_Init PMemAlloc failed."}, Case{2, "Base_VLM_RGBDA_Init  PMemMgrCreate failed."}}) {
    SCOPED_TRACE(line);
    VLM_ZEPH_SetLogLevel(2);
    const LogCapture log;
    const int64_t blocksBefore = PMem_CountLiveBlocks();
    Owned<RgbdAlignRecord> record;
    VsdaValidRegion region{};
    PMem_FailAfter(successes);
    EXPECT_EQ(Base_VLM_RGBDA_Init(record, {64, 48}, VsdaCalibration{}, region), PERR_NO_MEMORY);
    PMem_FailAfter(-1);
    VLM_ZEPH_SetLogLevel(0);
    EXPECT_FALSE(record);
    EXPECT_EQ(PMem_CountLiveBlocks(), blocksBefore);
    EXPECT_EQ(log.count(line), 1);
    EXPECT_EQ(log.count("Base_VLM_RGBDA_Init:: failed = 4"), 1);
  }
}

}  // namespace
}  // namespace zeph::test
