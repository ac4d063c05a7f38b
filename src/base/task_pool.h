// The worker pool, the auto-reset event and plain threads. Most code reaches the pool through base/bands.h.
#pragma once

#include <pthread.h>

#include <cstdint>

#include "base/owners.h"
#include "base/result.h"

namespace zeph {

/// Up to 16 workers fed from a first-in-first-out queue.
struct TaskPool;

inline constexpr int kTaskQueueLength = 32;

/// It must not throw.
using TaskFunction = void (*)(void* argument);

/// A pool of `threads` workers, at most one per configured processor; 0 asks for one per online processor. Null on
/// any failure.
TaskPool* TaskPool_Create(MemMgr* memory, uint32_t threads);

/// Lets running tasks finish, drops queued ones and frees the pool. PRIM_ERR_NULL, or PRIM_ERR_STOPPING when another
/// call is already at it.
int32_t TaskPool_Destroy(TaskPool* pool);

/// Queues a task and returns its id (never negative), PRIM_ERR_NULL or PRIM_ERR_QUEUE_FULL. Allocates nothing.
int32_t TaskPool_Post(TaskPool* pool, TaskFunction function, void* argument);

/// Blocks while the task is queued or running; any other id returns at once. Several threads may wait on one pool, but
/// not its own workers. PRIM_ERR_NULL for a null pool.
int32_t TaskPool_Wait(TaskPool* pool, int32_t id);

uint32_t TaskPool_GetThreadCount(const TaskPool* pool);

/// Switches offline processors on until TaskPool_RestoreCpus puts them back. Failures pass quietly.
void TaskPool_WakeCpus(TaskPool* pool);
void TaskPool_RestoreCpus(TaskPool* pool);

/// TaskPool_Create with an owner; empty on failure.
inline Owned<TaskPool> TaskPool_CreateOwned(uint32_t threads, MemMgr* memory = nullptr) {
  return Owned<TaskPool>(TaskPool_Create(memory, threads), {[](TaskPool* pool) { TaskPool_Destroy(pool); }});
}

/// A flag that Signal sets and a returning Wait clears. The functions give PERR_INVALID_ARG for a null event.
struct TaskEvent;

inline constexpr int32_t kWaitForever = -1;

/// Null without memory.
TaskEvent* TaskEvent_Create();
Result TaskEvent_Destroy(TaskEvent* event);
Result TaskEvent_Signal(TaskEvent* event);

/// Only kWaitForever blocks; any other timeout just consumes a pending signal.
Result TaskEvent_Wait(TaskEvent* event, int32_t timeout);

/// TaskEvent_Create with an owner; empty on failure.
inline Owned<TaskEvent> TaskEvent_CreateOwned() {
  return Owned<TaskEvent>(TaskEvent_Create(), {[](TaskEvent* event) { TaskEvent_Destroy(event); }});
}

/// 0 is no thread.
using TaskThread = pthread_t;

/// Starts a thread; 0 when `function` is null or the thread cannot start.
TaskThread TaskThread_Create(void* (*function)(void*), void* argument);
int32_t TaskThread_Join(TaskThread thread);

}  // namespace zeph
