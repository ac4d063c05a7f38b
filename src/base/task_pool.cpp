/*
 * Runs posted tasks on a fixed set of threads, which take them in posting order from a ring
 * buffer. One mutex guards the queue, the ids and the stop flag. TaskPool_Post returns an id, the
 * worker that takes the task carries that id while it runs, and TaskPool_Wait sleeps until the id
 * is in neither place. The pool can also switch offline processors on and later put them back.
 * TaskEvent is a separate flag with its own mutex, for one thread to wake another.
 */
#include "base/task_pool.h"

#include <algorithm>
#include <array>
#include <condition_variable>
#include <mutex>

#include "platform/processors.h"

namespace zeph {
namespace {

constexpr int kMaxWorkers = 16;
constexpr int32_t kNoTask = -1;

struct TaskRecord {
  TaskFunction function;
  void* argument;
  int32_t id;
};

struct TaskPoolWorker {
  TaskPool* pool = nullptr;
  TaskThread thread = 0;
  // Guarded by the pool's mutex, as TaskPool_Wait reads it from other threads.
  int32_t runningId = kNoTask;
};

}  // namespace

// The pool remembers the unfinished tasks rather than the finished ones: they are bounded, so no id can get lost.
struct TaskPool {
  std::mutex mutex;
  std::condition_variable taskPosted;
  std::condition_variable taskDone;
  std::array<TaskRecord, kTaskQueueLength> queue{};
  int queueHead = 0;
  int queueCount = 0;
  int32_t nextId = 0;
  bool stopping = false;

  // Entries from workerCount on keep thread 0 and kNoTask, so loops over the whole array pass them
  // without effect.
  std::array<TaskPoolWorker, kMaxWorkers> workers;
  int workerCount = 0;
  MemMgr* memory = nullptr;

  int configuredCpus = 0;
  bool cpusSwitched = false;
  std::array<bool, kMaxWorkers> savedOnline{};
};

struct TaskEvent {
  std::mutex mutex;
  std::condition_variable changed;
  bool signalled = false;
};

namespace {

void* TaskPool_MemAlloc(MemMgr* memory, size_t bytes) { return PMemAlloc(memory, bytes); }
void TaskPool_MemFree(MemMgr* memory, void* block) { PMemFree(memory, block); }

void* TaskPool_WorkerMain(void* argument) {
  TaskPoolWorker& worker = *static_cast<TaskPoolWorker*>(argument);
  TaskPool& pool = *worker.pool;
  std::unique_lock lock(pool.mutex);
  while (true) {
    pool.taskPosted.wait(lock, [&] { return pool.stopping || pool.queueCount > 0; });
    // Tested before the queue, so tasks still queued when the pool is destroyed are dropped.
    // Whoever needs them waits for their ids first.
    if (pool.stopping) return nullptr;
    const TaskRecord task = pool.queue[pool.queueHead];
    pool.queueHead = (pool.queueHead + 1) % kTaskQueueLength;
    --pool.queueCount;
    // Set under the same lock that removed the task from the queue. Otherwise a waiter could find
    // the id in neither place and take the task for finished.
    worker.runningId = task.id;

    lock.unlock();
    // Runs unlocked, so that other workers go on and the task itself may post more. The function
    // must not let an exception out, as nothing on this thread catches it.
    task.function(task.argument);
    lock.lock();

    worker.runningId = kNoTask;
    // Waiters look for different ids, so all of them have to check again.
    pool.taskDone.notify_all();
  }
}

// The caller holds the pool's mutex.
bool IsUnfinished(const TaskPool& pool, int32_t id) {
  for (int i = 0; i < pool.queueCount; ++i) {
    if (pool.queue[(pool.queueHead + i) % kTaskQueueLength].id == id) return true;
  }
  return std::ranges::any_of(pool.workers, [id](const TaskPoolWorker& worker) { return worker.runningId == id; });
}

}  // namespace

TaskPool* TaskPool_Create(MemMgr* memory, uint32_t threads) {
  void* block = TaskPool_MemAlloc(memory, sizeof(TaskPool));
  if (!block) return nullptr;
  auto* pool = new (block) TaskPool;
  pool->memory = memory;
  pool->configuredCpus = std::min(Cpu_CountConfigured(), kMaxWorkers);
  // Zero asks for one thread per online processor; another number is capped at the configured
  // ones. With 4 of 8 processors online, 0 gives 4 threads and 20 gives 8.
  pool->workerCount = threads == 0 ? std::min(Cpu_CountOnline(), kMaxWorkers)
                                   : static_cast<int>(std::min<uint32_t>(threads, pool->configuredCpus));
  for (TaskPoolWorker& worker : std::span(pool->workers).first(pool->workerCount)) {
    worker.pool = pool;
    worker.thread = TaskThread_Create(TaskPool_WorkerMain, &worker);
    if (!worker.thread) {
      // Also works for a half-built pool: the threads already started are joined, and the handles
      // that are still 0 are skipped.
      TaskPool_Destroy(pool);
      return nullptr;
    }
  }
  return pool;
}

int32_t TaskPool_Destroy(TaskPool* pool) {
  if (!pool) return PRIM_ERR_NULL;
  {
    std::lock_guard lock(pool->mutex);
    if (std::exchange(pool->stopping, true)) return PRIM_ERR_STOPPING;
  }
  // The mutex is free again by now. A woken worker needs it to see `stopping`, so joining while
  // holding it would never end.
  pool->taskPosted.notify_all();
  for (const TaskPoolWorker& worker : pool->workers) TaskThread_Join(worker.thread);
  // Read before the destructor runs, because the field lies in the block that is about to be
  // freed.
  MemMgr* memory = pool->memory;
  pool->~TaskPool();
  TaskPool_MemFree(memory, pool);
  return PRIM_OK;
}

int32_t TaskPool_Post(TaskPool* pool, TaskFunction function, void* argument) {
  if (!pool || !function) return PRIM_ERR_NULL;
  std::unique_lock lock(pool->mutex);
  // A full queue is reported at once; the call does not wait for a free place.
  if (pool->queueCount == kTaskQueueLength) return PRIM_ERR_QUEUE_FULL;
  const int32_t id = pool->nextId;
  // Ids run from 0 to INT32_MAX - 1 and then start again at 0. The addition cannot overflow, and
  // negative values remain free for error codes.
  pool->nextId = (id + 1) % INT32_MAX;
  pool->queue[(pool->queueHead + pool->queueCount++) % kTaskQueueLength] = {function, argument, id};
  lock.unlock();
  pool->taskPosted.notify_one();
  return id;
}

int32_t TaskPool_Wait(TaskPool* pool, int32_t id) {
  if (!pool) return PRIM_ERR_NULL;
  // The error code of a failed TaskPool_Post can therefore be passed on here without blocking.
  if (id < 0) return PRIM_OK;
  std::unique_lock lock(pool->mutex);
  // An id that was never handed out counts as finished. A task must not wait for its own id, which
  // stays unfinished until the task returns.
  pool->taskDone.wait(lock, [&] { return !IsUnfinished(*pool, id); });
  return PRIM_OK;
}

uint32_t TaskPool_GetThreadCount(const TaskPool* pool) { return pool ? pool->workerCount : 0; }

void TaskPool_WakeCpus(TaskPool* pool) {
  if (!pool) return;
  const int configured = Cpu_CountConfigured();
  const int known = std::min(configured, kMaxWorkers);
  std::array<bool, kMaxWorkers> online{};
  for (int cpu = 0; cpu < known; ++cpu) {
    const std::optional<bool> state = Cpu_ReadOnline(cpu);
    // All states are read before the first processor is switched; if one is unreadable, nothing is
    // saved or changed.
    if (!state) return;
    online[cpu] = *state;
  }
  pool->savedOnline = online;

  int asleep = configured - Cpu_CountOnline();
  // Set before the writes, so that TaskPool_RestoreCpus also undoes a series that fails halfway.
  if (asleep > 0) pool->cpusSwitched = true;
  for (int cpu = 0; cpu < known && asleep > 0; ++cpu) {
    if (online[cpu]) continue;
    --asleep;
    if (!Cpu_WriteOnline(cpu, true)) return;
  }
}

void TaskPool_RestoreCpus(TaskPool* pool) {
  // Clearing the flag makes a second call do nothing, and a pool that switched no processor writes
  // no states.
  if (!pool || !std::exchange(pool->cpusSwitched, false)) return;
  for (int cpu = 0; cpu < pool->configuredCpus; ++cpu) {
    if (!Cpu_WriteOnline(cpu, pool->savedOnline[cpu])) return;
  }
}

TaskEvent* TaskEvent_Create() {
  void* block = PMemAlloc(nullptr, sizeof(TaskEvent));
  return block ? new (block) TaskEvent : nullptr;
}

Result TaskEvent_Destroy(TaskEvent* event) {
  if (!event) return PERR_INVALID_ARG;
  Delete(event);
  return POK;
}

Result TaskEvent_Signal(TaskEvent* event) {
  if (!event) return PERR_INVALID_ARG;
  std::lock_guard lock(event->mutex);
  event->signalled = true;
  event->changed.notify_one();  // under the lock, as the waiter may destroy the event once it wakes
  return POK;
}

Result TaskEvent_Wait(TaskEvent* event, int32_t timeout) {
  if (!event) return PERR_INVALID_ARG;
  std::unique_lock lock(event->mutex);
  if (timeout == kWaitForever) event->changed.wait(lock, [&] { return event->signalled; });
  // One signal releases one wait. A signal given before the wait is kept in the flag, so it is not
  // lost.
  event->signalled = false;
  return POK;
}

TaskThread TaskThread_Create(void* (*function)(void*), void* argument) {
  TaskThread thread = 0;
  // Handle 0 stands for no thread, which TaskThread_Join accepts and ignores.
  return function && pthread_create(&thread, nullptr, function, argument) == 0 ? thread : 0;
}

int32_t TaskThread_Join(TaskThread thread) {
  if (thread) pthread_join(thread, nullptr);
  return PRIM_OK;
}

}  // namespace zeph
