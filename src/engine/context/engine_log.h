// The engine's log, which goes through one process-wide callback, and its processing-time budget.
#pragma once

#include <cstdarg>
#include <cstdint>

#include "base/result.h"

namespace zeph {

using EngineLogCallback = int (*)(const char* tag, const char* format, va_list args);

/// Calls `callback`, unless it is null.
[[gnu::format(printf, 3, 4)]] void VLMZPH_LogPrint(EngineLogCallback callback, const char* tag, const char* format,
                                                   ...);

/// For all engines of the process; null silences them.
void EngineLog_SetCallback(EngineLogCallback callback);

/// Reports a finished stage, such as "CDM end \n". The line is the callback's format, so it must hold no '%'.
void EngineLog_Stage(const char* line);

/// The budget of one disparity run. A task that runs beside the driver checks a copy of its own.
struct CheckTimeInfo {
  int64_t lStartSec = 0;
  int64_t lStartUsec = 0;
  int64_t lNowSec = 0;  ///< at the last check
  int64_t lNowUsec = 0;
  int64_t bEnable = 0;
  int64_t lConsumeTime = 0;     ///< milliseconds, at the last check
  int64_t lOverTimeThresh = 0;  ///< milliseconds
  int64_t isOverTime = 0;
};

/// Starts the clock of an enabled budget.
void CheckTimeInfo_Start(CheckTimeInfo& budget);

/// Logs the time used by an enabled budget; PERR_TIME_EXCEEDED once it has reached the threshold.
Result CheckTimeInfo_Check(CheckTimeInfo& budget);

}  // namespace zeph
