/*
 * Asks a memory manager for more than its arena can hold, from two threads, and checks that every
 * request still gets an aligned block of its own and that the arena is whole at the end. A second
 * test orders an allocation failure.
 */
#include "platform/memory.h"

#include <gtest/gtest.h>

#include <random>
#include <thread>
#include <vector>

namespace zeph::test {
namespace {

/// Allocates and frees at random, and checks that no block is handed out twice.
void Churn(MemMgr* manager, uint8_t mark) {
  std::mt19937 random(mark);
  std::vector<std::pair<uint8_t*, size_t>> blocks(16);
  for (int round = 0; round < 3000; ++round) {
    auto& [block, size] = blocks[random() % blocks.size()];
    // Each thread has its own mark, so a block shared with the other would show. On first use the
    // range is empty.
    EXPECT_EQ(std::count(block, block + size, mark), static_cast<ptrdiff_t>(size));
    PMemFree(manager, block);
    size = random() % 700;
    block = static_cast<uint8_t*>(PMemAlloc(manager, size));
    ASSERT_NE(block, nullptr);
    ASSERT_EQ(reinterpret_cast<uintptr_t>(block) % kMemAlignment, 0u);
    PMemSet(block, mark, size);
  }
  for (const auto& entry : blocks) PMemFree(manager, entry.first);
}

TEST(Memory, AnOverfullManagerServesTwoThreadsAndEndsUpWhole) {
  std::vector<uint8_t> arena(8000);
  // Starts one byte late, so the manager cannot rely on an aligned arena.
  MemMgr* manager = PMemMgrCreate(arena.data() + 1, arena.size() - 1);
  std::thread other(Churn, manager, 1);
  Churn(manager, 2);
  other.join();

  // Nearly the whole arena, which fits only if the freed blocks were joined again.
  auto* whole = static_cast<uint8_t*>(PMemAlloc(manager, 7700));
#ifndef ZEPH_SANITIZED
  EXPECT_TRUE(whole > arena.data() && whole + 7700 <= arena.data() + arena.size());
#endif
  PMemFree(manager, whole);
  PMemMgrDestroy(manager);
}

TEST(Memory, FailsTheOrderedAllocationAndAbsurdOnes) {
  PMem_FailAfter(1);
  // Just the second allocation is made to fail. A size of 0 still yields a block.
  void* blocks[] = {PMemAlloc(nullptr, 0), PMemAlloc(nullptr, 8), PMemAlloc(nullptr, 8), PMemAlloc(nullptr, SIZE_MAX)};
  EXPECT_TRUE(blocks[0] && !blocks[1] && blocks[2] && !blocks[3]);
  for (void* block : blocks) PMemFree(nullptr, block);
}

}  // namespace
}  // namespace zeph::test
