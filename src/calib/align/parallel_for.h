#pragma once

#include "base/bands.h"

namespace zeph {

inline constexpr int kEdgeMatchThreads = 4;

/// Runs body(0) ... body(count - 1) in a statically scheduled OpenMP region. The body cannot fail.
void EdgeMatch_ParallelFor(int threads, int count, TaskBody body);

}  // namespace zeph
