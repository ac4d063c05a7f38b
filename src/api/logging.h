// The interface's log: messages of two levels, scope timers, and frames around calls into the engines.
#pragma once

#include <cstdarg>
#include <cstdint>

#include "base/result.h"

namespace zeph {

/// Written when the process-wide level is at least 1, or at least 2.
[[gnu::format(printf, 1, 2)]] void LogLevel1(const char* format, ...);
[[gnu::format(printf, 1, 2)]] void LogLevel2(const char* format, ...);

/// The core engine's log sink. It ignores the level.
[[gnu::format(printf, 2, 0)]] int ZEPH_LogCallback(const char* tag, const char* format, va_list args);

/// Logs the begin and the end of its scope, if the level was at least 1 at the begin. `name` must outlive it.
class AutoPerfTimer {
 public:
  explicit AutoPerfTimer(const char* name);
  AutoPerfTimer(const AutoPerfTimer&) = delete;
  AutoPerfTimer& operator=(const AutoPerfTimer&) = delete;
  ~AutoPerfTimer();

 private:
  int64_t startMs_;
  const char* name_;
  bool reports_;
};

/// The `source` of the calls that the handle and the capture roads frame.
inline constexpr const char* kSpineSource = "ZephLens_Imp_Image";

/// Logs the start and the cost of a call into an engine, made in its scope. The texts must outlive it.
class EngineCallFrame {
 public:
  /// `startName` replaces `callee` in the first line.
  EngineCallFrame(const char* source, const char* callee, const char* startName = nullptr);
  EngineCallFrame(const EngineCallFrame&) = delete;
  EngineCallFrame& operator=(const EngineCallFrame&) = delete;
  ~EngineCallFrame();

 private:
  const char* source_;
  const char* callee_;
  int64_t startMs_;
};

template <typename Call>
auto Framed(const char* source, const char* callee, Call&& call) {
  const EngineCallFrame frame(source, callee);
  return call();
}

/// The body of an exported function: timed under `name`, and closed to exceptions.
template <typename Body>
Result Exported(const char* name, Body&& body) noexcept {
  const AutoPerfTimer timer(name);
  return CatchAsResult(body);
}

/// The same for a function that gives PERR_INVALID_ARG for a null handle.
template <typename Body>
Result ExportedOn(ZephHandle handle, const char* name, Body&& body) noexcept {
  const AutoPerfTimer timer(name);
  return handle ? CatchAsResult(body) : Result{PERR_INVALID_ARG};
}

}  // namespace zeph
