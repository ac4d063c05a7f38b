/*
 * Runs numbered tasks in consecutive batches and finishes each batch before the next one starts.
 * RunInBatches keeps the tasks in an array on its own stack, hands them to a callback that must
 * complete them all, and then reads the results in index order. RunTasks completes a batch with
 * pool workers, RunThreads with new threads, and both fall back on the calling thread.
 */
#include "base/bands.h"

#include <array>
#include <span>

namespace zeph {
namespace {

struct Task {
  const TaskBody* body;
  int index;
  Result result;
};

void Execute(void* argument) {
  Task& task = *static_cast<Task*>(argument);
  task.result = (*task.body)(task.index);
}

/// Calls runBatch(tasks) for consecutive batches of at most BatchSize tasks.
template <int BatchSize, typename RunBatch>
Result RunInBatches(int count, const TaskBody& body, RunBatch runBatch) {
  Result firstFailure = POK;
  std::array<Task, BatchSize> storage;
  for (int first = 0; first < count; first += BatchSize) {
    const std::span<Task> batch = std::span(storage).first(std::min(BatchSize, count - first));
    int index = first;
    for (Task& task : batch) task = {&body, index++, POK};
    runBatch(batch);
    // Later batches still run after a failure; only the first one in index order is kept.
    for (const Task& task : batch) {
      if (firstFailure == POK) firstFailure = task.result;
    }
  }
  return firstFailure;
}

}  // namespace

Result RunTasks(TaskPool* pool, int count, TaskBody body) {
  // A single task runs right here, so it needs neither a queue slot nor a wait.
  if (count == 1) return body(0);
  return RunInBatches<kTaskQueueLength>(count, body, [pool](std::span<Task> batch) {
    std::array<int32_t, kTaskQueueLength> ids;
    for (size_t i = 0; i < batch.size(); ++i) {
      ids[i] = TaskPool_Post(pool, Execute, &batch[i]);
      if (ids[i] < 0) Execute(&batch[i]);
    }
    // The next batch reuses the same Task storage, so nothing may still be running when this
    // returns.
    for (size_t i = 0; i < batch.size(); ++i) TaskPool_Wait(pool, ids[i]);
  });
}

Result RunThreads(int count, TaskBody body) {
  return RunInBatches<kMaxBands>(count, body, [](std::span<Task> batch) {
    const auto threadMain = [](void* task) -> void* {
      Execute(task);
      return nullptr;
    };
    // Zeroed because the join loop also passes over the slots beyond a short last batch.
    std::array<TaskThread, kMaxBands> threads{};
    for (size_t i = 0; i < batch.size(); ++i) {
      threads[i] = TaskThread_Create(threadMain, &batch[i]);
      if (!threads[i]) Execute(&batch[i]);
    }
    for (const TaskThread thread : threads) TaskThread_Join(thread);
  });
}

}  // namespace zeph
