// Scoped control of the platform layer: its log, its clock and its allocations.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "platform/clock.h"
#include "platform/log.h"
#include "platform/memory.h"

namespace zeph::test {

struct LogLine {
  LogPriority priority;
  std::string tag;
  std::string text;
};

/// Collects what any thread logs while it lives. One at a time.
class LogCapture {
 public:
  LogCapture();
  ~LogCapture();

  std::vector<LogLine> lines() const;

  /// The number of lines that contain `text`.
  int count(std::string_view text) const;
};

/// Stops the monotonic clock while it lives, so that no time budget trips on a slow run.
struct FrozenClock {
  FrozenClock() {
    Clock_SetMonotonicSource([] { return int64_t{0}; });
  }
  ~FrozenClock() { Clock_SetMonotonicSource(nullptr); }
};

/// Fills every new block with `value` while it lives. A result that depends on it reads unwritten memory.
struct DirtyMemory {
  explicit DirtyMemory(uint8_t value) { PMem_FillNewBlocks(value); }
  ~DirtyMemory() { PMem_FillNewBlocks(-1); }
};

/// Runs `operation` with its first allocation failing, then its second, and so on until a run needs no more. Expects
/// every disturbed run to report a failure, the last one to succeed, and none to leak.
void ExpectAllocationFailuresReported(const std::function<Result()>& operation);

/// The same for an operation that may also succeed by doing without the memory.
void ExpectAllocationFailuresSurvived(const std::function<Result()>& operation);

}  // namespace zeph::test
