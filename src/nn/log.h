// The network engine's log, shared by both back ends.
#pragma once

#include "platform/log.h"

/// Logs a printf-style message. Every level that passes a failure on logs it again, which leaves a trace of the path.
#define QVRT_LOG(...) ::zeph::Log_Print(::zeph::LogPriority::kInfo, "QVRT:", __VA_ARGS__)

/// Logs a message and yields `status`: `return QVRT_FAIL(code, "why: %d", value)`.
#define QVRT_FAIL(status, ...) (QVRT_LOG(__VA_ARGS__), (status))
