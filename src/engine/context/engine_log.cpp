/*
 * Sends log lines to one callback shared by the process, and measures elapsed time against a
 * budget. A budget must be started before it is checked, as the check subtracts the stored start
 * time; a disabled one passes both calls untouched.
 */
#include "engine/context/engine_log.h"

#include <atomic>

#include "platform/clock.h"

namespace zeph {
namespace {

constexpr const char* kEngineTag = "VLMZPH_C";
constexpr int64_t kMicrosPerSecond = 1'000'000;

// Atomic, as it may be replaced while another thread logs. Callers pass it by value, so the null
// test and the call see the same pointer.
std::atomic<EngineLogCallback> processCallback{nullptr};

/// Hands `line` to the callback as the format itself, with no arguments: it holds no conversions.
void PrintLine(EngineLogCallback callback, const char* line, ...) {
  if (!callback) return;
  va_list none;
  va_start(none, line);
  callback(kEngineTag, line, none);
  va_end(none);
}

void ReadClock(int64_t& seconds, int64_t& micros) {
  const int64_t now = Clock_MonotonicMicros();
  seconds = now / kMicrosPerSecond;
  micros = now % kMicrosPerSecond;
}

}  // namespace

void VLMZPH_LogPrint(EngineLogCallback callback, const char* tag, const char* format, ...) {
  if (!callback) return;
  va_list args;
  va_start(args, format);
  callback(tag, format, args);
  va_end(args);
}

void EngineLog_SetCallback(EngineLogCallback callback) { processCallback = callback; }

void EngineLog_Stage(const char* line) { PrintLine(processCallback, line); }

void CheckTimeInfo_Start(CheckTimeInfo& budget) {
  if (!budget.bEnable) return;
  ReadClock(budget.lStartSec, budget.lStartUsec);
  budget.lConsumeTime = 0;
  budget.isOverTime = 0;
}

Result CheckTimeInfo_Check(CheckTimeInfo& budget) {
  if (!budget.bEnable) return POK;
  ReadClock(budget.lNowSec, budget.lNowUsec);
  // The microsecond difference may be negative without harm: from 10 s 900000 to 12 s 100000 it is
  // 2000000 - 800000, so 1200 ms.
  budget.lConsumeTime =
      ((budget.lNowSec - budget.lStartSec) * kMicrosPerSecond + budget.lNowUsec - budget.lStartUsec) / 1000;
  const bool exceeded = budget.lConsumeTime >= budget.lOverTimeThresh;
  // Stays set through later checks, until the next start or a reset of the engine.
  if (exceeded) budget.isOverTime = 1;
  VLMZPH_LogPrint(processCallback, kEngineTag,
                  "VLMZPH Check Time,  Consume Time = %ld, Over Time Thresh = %ld, isOverTime = %ld \n",
                  budget.lConsumeTime, budget.lOverTimeThresh, budget.isOverTime);
  return exceeded ? PERR_TIME_EXCEEDED : POK;
}

}  // namespace zeph
