// The system's clocks: a monotonic one for durations and time budgets, and the wall clock for time stamps.
#pragma once

#include <cstdint>

namespace zeph {

/// Microseconds since an arbitrary start; never runs backwards. For durations.
int64_t Clock_MonotonicMicros();

inline int64_t Clock_MonotonicMillis() { return Clock_MonotonicMicros() / 1000; }

/// Milliseconds since 1970. For time stamps.
int64_t Clock_WallMillis();

using ClockSource = int64_t (*)();

/// Replaces the monotonic clock; null restores it. Lets a test trip a time budget, or keep a slow run within one.
void Clock_SetMonotonicSource(ClockSource source);

}  // namespace zeph
