// Single threads beside the caller's. Work that is cut into equal shares is simpler with RunThreads.
#pragma once

#include "base/task_pool.h"

namespace zeph {

/// 0 when `routine` is null or the thread cannot start.
inline TaskThread LowLight_CreateThread(void* (*routine)(void*), void* argument) {
  return TaskThread_Create(routine, argument);
}

/// Waits for the thread to end. 0 is ignored, so a failed start needs no check.
inline Result LowLight_JoinThread(TaskThread thread) {
  if (thread != 0) TaskThread_Join(thread);
  return POK;
}

}  // namespace zeph
