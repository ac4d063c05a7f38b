/*
 * Checks that a thread runs its routine on the argument it was given and that a join returns only
 * once the routine has ended.
 */
#include "lowlight/common/threads.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace zeph::test {
namespace {

TEST(LowLightThreads, RunTheRoutineOnItsArgumentAndJoinWaitsForIt) {
  int untouched = 5;
  // Without a routine the handle is zero, and joining that handle still succeeds.
  EXPECT_EQ(LowLight_CreateThread(nullptr, &untouched), TaskThread{0});
  EXPECT_EQ(LowLight_JoinThread(0), POK);
  EXPECT_EQ(untouched, 5);

  // Each routine finishes late, so a join that does not wait sees its value unchanged.
  const auto slowDouble = [](void* value) -> void* {
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    *static_cast<int*>(value) *= 2;
    return nullptr;
  };
  int values[] = {1, 2, 3};
  TaskThread threads[3];
  // The three routines may overlap, so each must get its own element.
  for (int i = 0; i < 3; ++i) {
    threads[i] = LowLight_CreateThread(slowDouble, &values[i]);
    ASSERT_NE(threads[i], TaskThread{0});
  }
  for (const TaskThread thread : threads) EXPECT_EQ(LowLight_JoinThread(thread), POK);
  EXPECT_EQ(values[0], 2);
  EXPECT_EQ(values[1], 4);
  EXPECT_EQ(values[2], 6);
}

}  // namespace
}  // namespace zeph::test
