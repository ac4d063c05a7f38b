/*
 * Reads the standard steady and system clocks as whole units, with an atomic pointer that can
 * replace the steady one.
 */
#include "platform/clock.h"

#include <atomic>
#include <chrono>

namespace zeph {
namespace {

template <typename Clock, typename Unit>
int64_t Read() {
  return std::chrono::duration_cast<Unit>(Clock::now().time_since_epoch()).count();
}

std::atomic<ClockSource> replacement{nullptr};

}  // namespace

int64_t Clock_MonotonicMicros() {
  // Loaded once, so a concurrent reset cannot turn it null between test and call.
  const ClockSource source = replacement;
  return source ? source() : Read<std::chrono::steady_clock, std::chrono::microseconds>();
}

int64_t Clock_WallMillis() { return Read<std::chrono::system_clock, std::chrono::milliseconds>(); }

void Clock_SetMonotonicSource(ClockSource source) { replacement = source; }

}  // namespace zeph
