// The system log: the Android log on Android, standard error elsewhere.
#pragma once

#include <cstdarg>

namespace zeph {

/// The values are Android's.
enum class LogPriority { kInfo = 4, kError = 6 };

/// Writes one message, cut to 4 KB. Returns the length of the formatted text.
[[gnu::format(printf, 3, 4)]] int Log_Print(LogPriority priority, const char* tag, const char* format, ...);
[[gnu::format(printf, 3, 0)]] int Log_VPrint(LogPriority priority, const char* tag, const char* format, va_list args);

using LogSink = void (*)(LogPriority priority, const char* tag, const char* text);

/// Diverts all messages to `sink`, which any thread may call; null restores the system log. For tests.
void Log_SetSink(LogSink sink);

}  // namespace zeph
