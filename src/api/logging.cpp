/*
 * Passes messages to the platform log when the process-wide level allows them. LogLevel1 and
 * LogLevel2 test that level on each call and share ZEPH_LogCallback, which writes at error
 * priority whatever the level. AutoPerfTimer and EngineCallFrame log from constructor and
 * destructor, so their scope decides what is measured.
 */
#include "api/logging.h"

#include <atomic>

#include "platform/clock.h"
#include "platform/log.h"
#include "platform/processors.h"

namespace zeph {
namespace {

constexpr const char* kLevel1Tag = "Velmora_SDK_L1";
constexpr const char* kLevel2Tag = "Velmora_SDK_L2";

std::atomic<int32_t> logLevel{0};

}  // namespace

void LogLevel1(const char* format, ...) {
  va_list args;
  va_start(args, format);
  if (logLevel >= 1) ZEPH_LogCallback(kLevel1Tag, format, args);
  va_end(args);
}

void LogLevel2(const char* format, ...) {
  va_list args;
  va_start(args, format);
  if (logLevel >= 2) ZEPH_LogCallback(kLevel2Tag, format, args);
  va_end(args);
}

int ZEPH_LogCallback(const char* tag, const char* format, va_list args) {
  return Log_VPrint(LogPriority::kError, tag, format, args);
}

// The level is read once, so a change in mid-scope cannot leave a begin without its end, or the
// reverse.
AutoPerfTimer::AutoPerfTimer(const char* name)
    : startMs_(Clock_MonotonicMillis()), name_(name), reports_(logLevel >= 1) {
  if (!reports_) return;
  Log_Print(LogPriority::kError, kLevel1Tag, "AUTO_PERFORMANCE_TEST[TID%lu]: %.1023s, begin", Thread_CurrentId(),
            name_);
}

AutoPerfTimer::~AutoPerfTimer() {
  if (!reports_) return;
  Log_Print(LogPriority::kError, kLevel1Tag, "AUTO_PERFORMANCE_TEST[TID%lu]: %.1023s, end cost time %dms",
            Thread_CurrentId(), name_, static_cast<int>(Clock_MonotonicMillis() - startMs_));
}

// The clock is read even when logging is off, because the level is tested again at the end.
EngineCallFrame::EngineCallFrame(const char* source, const char* callee, const char* startName)
    : source_(source), callee_(callee), startMs_(Clock_MonotonicMillis()) {
  LogLevel1("%s:%s[TID%lu] start", source, startName ? startName : callee, Thread_CurrentId());
}

EngineCallFrame::~EngineCallFrame() {
  LogLevel1("%s:%s[TID%lu] cost time %ldms", source_, callee_, Thread_CurrentId(), Clock_MonotonicMillis() - startMs_);
}

}  // namespace zeph

// Stored unchecked: 0 or less silences both levels, and a value above 2 acts like 2.
ZephResult VLM_ZEPH_SetLogLevel(int32_t level) {
  zeph::logLevel = level;
  return POK;
}
