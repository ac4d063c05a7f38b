/*
 * Covers resetting an engine, its time budget and its stage log. The log callback is global, so
 * each test that installs one sets it back to null at the end. Callbacks and the clock source are
 * lambdas without captures, which is why the values they use are static.
 */
#include "engine/context/lifecycle.h"

#include <gtest/gtest.h>

#include "support/platform_hooks.h"

namespace zeph::test {
namespace {

TEST(Engine, ResetDropsThePictureAndKeepsTheSettings) {
  Owned<EngineContext> engine;
  ASSERT_EQ(Engine_Create(kEngineDepthAndRefocus, engine), POK);
  ASSERT_EQ(ImageMat_Create(engine->pMatDisparity, 4, 4, IMT_U8C1), POK);
  engine->i32LastRenderVariant = 4;
  engine->i32BlurGain = 3;
  engine->i32FaceNum = 1;
  EXPECT_EQ(VLMZPH_Reset(engine.get()), POK);
  EXPECT_TRUE(engine->pMatDisparity.empty());
  // The render variant falls back to -1 along with the lost map, while the blur gain and the face
  // count survive.
  EXPECT_EQ(std::tuple(engine->i32LastRenderVariant, engine->i32BlurGain, engine->i32FaceNum), std::tuple(-1, 3, 1));
}

TEST(TimeBudget, TripsAtExactlyItsThresholdAndOnlyWhenEnabled) {
  static int64_t nowMicros = 0;
  const FrozenClock restoresTheClock;
  Clock_SetMonotonicSource([] { return nowMicros; });
  // Sends the engine's lines on to the platform log, where the capture below can collect them.
  EngineLog_SetCallback([](const char* tag, const char* format, va_list args) {
    return Log_VPrint(LogPriority::kError, tag, format, args);
  });
  const LogCapture log;

  CheckTimeInfo disabled, budget{.bEnable = 1, .lOverTimeThresh = 4000};
  nowMicros = 900'000;
  CheckTimeInfo_Start(budget);
  // The clock runs in microseconds and the threshold is in milliseconds: 3,999,999 is just short
  // of 4000 ms, and one more microsecond reaches it.
  nowMicros += 3'999'999;
  EXPECT_EQ(CheckTimeInfo_Check(budget), POK);
  nowMicros += 1;
  EXPECT_EQ(CheckTimeInfo_Check(budget), PERR_TIME_EXCEEDED);
  EXPECT_EQ(CheckTimeInfo_Check(disabled), POK);
  // One line for each check of the enabled budget; the disabled one logs nothing.
  ASSERT_EQ(log.lines().size(), 2u);
  EXPECT_EQ(log.lines()[1].tag, "VLMZPH_C");
  EXPECT_EQ(log.lines()[1].text, "VLMZPH Check Time,  Consume Time = 4000, Over Time Thresh = 4000, isOverTime = 1 \n");
  EngineLog_SetCallback(nullptr);
}

TEST(EngineLog, AStageLineIsTheCallbacksFormat) {
  static std::string received;
  // The callback gets the format unexpanded, so it is compared as text without touching the
  // arguments.
  EngineLog_SetCallback([](const char* tag, const char* format, va_list) {
    received = std::string(tag) + ": " + format;
    return 0;
  });
  EngineLog_Stage("CDM end \n");
  EXPECT_EQ(received, "VLMZPH_C: CDM end \n");
  EngineLog_SetCallback(nullptr);
  EngineLog_Stage("DBF end \n");
  EXPECT_EQ(received, "VLMZPH_C: CDM end \n");
}

}  // namespace
}  // namespace zeph::test
