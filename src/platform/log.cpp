/*
 * Formats each message into a fixed stack buffer and hands it to the current sink, an atomic
 * function pointer that starts as the system log.
 */
#include "platform/log.h"

#include <atomic>
#include <cstdio>
#include <string_view>

#ifdef __ANDROID__
#include <android/log.h>
#endif

namespace zeph {
namespace {

void WriteToSystemLog(LogPriority priority, const char* tag, const char* text) {
#ifdef __ANDROID__
  // Passed as an argument, so percent signs in the text are not read as a format.
  __android_log_print(static_cast<int>(priority), tag, "%s", text);
#else
  std::fprintf(stderr, "%c/%s: %s%s", priority == LogPriority::kError ? 'E' : 'I', tag, text,
               std::string_view(text).ends_with('\n') ? "" : "\n");
#endif
}

std::atomic<LogSink> currentSink{WriteToSystemLog};

}  // namespace

int Log_VPrint(LogPriority priority, const char* tag, const char* format, va_list args) {
  char text[4096];
  const int length = std::vsnprintf(text, sizeof text, format, args);
  // A negative length means that formatting failed, so nothing is written.
  if (length >= 0) currentSink.load()(priority, tag, text);
  return length;
}

int Log_Print(LogPriority priority, const char* tag, const char* format, ...) {
  va_list args;
  va_start(args, format);
  const int length = Log_VPrint(priority, tag, format, args);
  va_end(args);
  return length;
}

// The stored pointer is never null, so Log_VPrint calls it unchecked.
void Log_SetSink(LogSink sink) { currentSink = sink ? sink : WriteToSystemLog; }

}  // namespace zeph
