/*
 * Checks the task pool, its events, the helpers that split work into bands or tasks, and the
 * waking of processors. `Blocker` holds a worker so that a queue can be filled predictably. Tasks
 * write to variables of the posting function, so each test waits for them before those go out of
 * scope.
 */
#include "base/task_pool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <random>
#include <thread>

#include "base/bands.h"
#include "platform/processors.h"
#include "support/temporary_folder.h"

namespace zeph::test {
namespace {

/// Occupies the one worker of a pool until its scope ends.
class Blocker {
 public:
  // Returns once the worker is inside `Block`, so that this task no longer takes up a place in the
  // queue.
  explicit Blocker(TaskPool* pool) : pool_(pool), id_(TaskPool_Post(pool, Block, this)) {
    TaskEvent_Wait(started_.get(), kWaitForever);
  }
  // The wait keeps the events alive until `Block` has finished with them. The pool must outlive
  // this object.
  ~Blocker() {
    TaskEvent_Signal(released_.get());
    TaskPool_Wait(pool_, id_);
  }

 private:
  static void Block(void* self) {
    TaskEvent_Signal(static_cast<Blocker*>(self)->started_.get());
    TaskEvent_Wait(static_cast<Blocker*>(self)->released_.get(), kWaitForever);
  }

  // Declared ahead of `id_`, because posting the task in its initialiser lets a worker use both
  // events at once.
  Owned<TaskEvent> started_ = TaskEvent_CreateOwned(), released_ = TaskEvent_CreateOwned();
  TaskPool* pool_;
  int32_t id_;
};

TEST(TaskPool, TwoThreadsWaitInShuffledOrderAndEachTaskRunsOnce) {
  const auto pool = TaskPool_CreateOwned(4);
  const auto client = [&](unsigned seed) {
    std::mt19937 random(seed);
    for (int round = 0; round < 200; ++round) {
      std::array<int, 16> runs{};
      std::vector<std::pair<int32_t, int*>> posted;
      for (int& count : runs) {
        posted.emplace_back(TaskPool_Post(
                                pool.get(), [](void* p) { ++*static_cast<int*>(p); }, &count),
                            &count);
      }
      std::ranges::shuffle(posted, random);
      for (const auto& [id, count] : posted) {
        // Waiting in shuffled order means that many tasks have finished, or not yet begun, when
        // their turn comes.
        TaskPool_Wait(pool.get(), id);
        EXPECT_EQ(*count, 1);
      }
    }
  };
  std::thread other(client, 1);
  client(2);
  other.join();
}

TEST(TaskPool, AFullQueueRefusesAndTheCallerDoesTheBands) {
  const auto pool = TaskPool_CreateOwned(1);
  const Blocker blocker(pool.get());
  const TaskFunction nothing = [](void*) {};
  // The blocking task took id 0, and the queue still accepts its full length behind it.
  for (int id = 1; id <= kTaskQueueLength; ++id) EXPECT_EQ(TaskPool_Post(pool.get(), nothing, nullptr), id);
  EXPECT_EQ(TaskPool_Post(pool.get(), nothing, nullptr), PRIM_ERR_QUEUE_FULL);
  // Waiting on a refused post returns at once, so its error code can be passed on as if it were an
  // id.
  EXPECT_EQ(TaskPool_Wait(pool.get(), PRIM_ERR_QUEUE_FULL), PRIM_OK);

  std::vector<RowRange> bands;
  EXPECT_EQ(RunBands(
                pool.get(), 3, 17, [&](RowRange rows) { bands.push_back(rows); }, 2),
            POK);
  // 17 / 3 gives 5 rows, cut to 4 as a multiple of 2, and the last band takes the remaining 9. The
  // caller runs the bands in order, so the vector needs no lock.
  EXPECT_EQ(bands, (std::vector<RowRange>{{0, 4}, {4, 8}, {8, 17}}));
}

TEST(Bands, AllTasksRunAndTheFirstFailureCounts) {
  const auto pool = TaskPool_CreateOwned(4);
  std::atomic<int> runs = 0;
  const auto body = [&](int index) -> Result {
    ++runs;
    if (index == 35) throw std::bad_alloc();
    // Later tasks fail differently and may finish sooner, but the failure with the lowest index
    // has to win. The 210 runs are three times 70, so a failure stops no other task.
    return index > 35 ? PERR_GENERAL : POK;
  };
  EXPECT_EQ(RunTasks(pool.get(), 70, body), PERR_NO_MEMORY);
  EXPECT_EQ(RunTasks(nullptr, 70, body), PERR_NO_MEMORY);
  EXPECT_EQ(RunThreads(70, body), PERR_NO_MEMORY);
  EXPECT_EQ(runs, 210);
}

TEST(TaskEvent, OnlyAnEndlessWaitBlocks) {
  const auto event = TaskEvent_CreateOwned();
  TaskEvent_Signal(event.get());
  TaskEvent_Signal(event.get());
  EXPECT_EQ(TaskEvent_Wait(event.get(), 0), POK);
  EXPECT_EQ(TaskEvent_Wait(event.get(), 60000), POK);

  std::atomic<bool> signalled = false;
  std::thread other([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    signalled = true;
    TaskEvent_Signal(event.get());
  });
  // No earlier signal may be left after the two waits, or this would return before `signalled` is
  // set.
  TaskEvent_Wait(event.get(), kWaitForever);
  EXPECT_TRUE(signalled);
  other.join();
}

TEST(TaskPool, FollowsTheProcessorsAndWakesSleepingOnes) {
  const TemporaryFolder folder;
  const auto file = [](int cpu) { return "cpu" + std::to_string(cpu) + "/online"; };
  const auto states = [&] { return folder.read(file(0)) + folder.read(file(1)) + folder.read(file(2)); };
  for (int cpu = 0; cpu < 3; ++cpu) folder.write(file(cpu), cpu == 1 ? "0" : "1");
  // Must be in force before a pool is created, and must be withdrawn before `cpus` goes out of
  // scope.
  const SimulatedCpus cpus{folder.path(), 3, 2};
  Cpu_Simulate(&cpus);

  const auto pool = TaskPool_CreateOwned(6);
  // Six threads are limited to the three processors, while a request for 0 yields two.
  EXPECT_EQ(TaskPool_GetThreadCount(pool.get()), 3u);
  EXPECT_EQ(TaskPool_GetThreadCount(TaskPool_CreateOwned(0).get()), 2u);
  TaskPool_WakeCpus(pool.get());
  EXPECT_EQ(states(), "111");
  TaskPool_RestoreCpus(pool.get());
  // Restoring puts only processor 1 back to sleep, the one that was offline before.
  EXPECT_EQ(states(), "101");
  Cpu_Simulate(nullptr);
}

}  // namespace
}  // namespace zeph::test
