/*
 * Collects log lines through a sink, and reruns an operation while its allocations fail one by
 * one. The sink captures nothing and so cannot reach a LogCapture object, which is why the lines
 * and their mutex are shared by the whole file.
 */
#include "support/platform_hooks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <mutex>

namespace zeph::test {
namespace {

std::mutex logMutex;
std::vector<LogLine> loggedLines;

// Allows 0, 1, 2 and more allocations before one fails, and ends with the first run that never
// reaches the failure.
void FailEachAllocation(const std::function<Result()>& operation, bool mustReport) {
  for (int64_t successes = 0;; ++successes) {
    const int64_t blocksBefore = PMem_CountLiveBlocks();
    PMem_FailAfter(successes);
    const Result result = CatchAsResult(operation);
    // Must be read before the next call, which withdraws the pending failure so that the checks
    // can allocate.
    const bool undisturbed = PMem_IsFailurePending();
    PMem_FailAfter(-1);
    EXPECT_EQ(PMem_CountLiveBlocks(), blocksBefore) << "a leak when allocation " << successes << " fails";
    if (undisturbed) {
      EXPECT_EQ(result, POK);
      return;
    }
    EXPECT_FALSE(mustReport && result == POK) << "the failure of allocation " << successes << " went unreported";
  }
}

}  // namespace

LogCapture::LogCapture() {
  loggedLines.clear();
  Log_SetSink([](LogPriority priority, const char* tag, const char* text) {
    std::lock_guard lock(logMutex);
    loggedLines.push_back({priority, tag, text});
  });
}

LogCapture::~LogCapture() { Log_SetSink(nullptr); }

std::vector<LogLine> LogCapture::lines() const {
  std::lock_guard lock(logMutex);
  return loggedLines;
}

int LogCapture::count(std::string_view text) const {
  return static_cast<int>(
      std::ranges::count_if(lines(), [&](const LogLine& line) { return line.text.find(text) != std::string::npos; }));
}

void ExpectAllocationFailuresReported(const std::function<Result()>& operation) { FailEachAllocation(operation, true); }
void ExpectAllocationFailuresSurvived(const std::function<Result()>& operation) {
  FailEachAllocation(operation, false);
}

}  // namespace zeph::test
