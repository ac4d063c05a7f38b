// A handle that serves many captures holds no more memory after the last than after the first few.
#include <gtest/gtest.h>

#include <malloc.h>

#include "platform/memory.h"
#include "support/handle.h"
#include "support/platform_hooks.h"
#include "support/small_jobs.h"

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
extern "C" size_t __sanitizer_get_current_allocated_bytes();  // the sanitizers' own heap, which counts exactly
#endif

namespace zeph::test {
namespace {

/// Bytes in live blocks of the C heap, which the platform's memory service, OpenCV, the OpenCL driver and the C++
/// library all use. The C library counts the blocks that it keeps in its caches of freed ones too. Blocks above its
/// mapping threshold (128 KB at first) are mapped one by one and counted apart.
int64_t HeapBytesInUse() {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  return static_cast<int64_t>(__sanitizer_get_current_allocated_bytes());
#else
  const struct mallinfo2 heap = mallinfo2();
  return static_cast<int64_t>(heap.uordblks + heap.hblkhd);
#endif
}

TEST(MemoryGrowth, TwoHundredCapturesOnOneHandle) {
  if (kSkipLongRepeats) GTEST_SKIP() << "too slow under the thread sanitizer";
  constexpr int kWarmUp = 10, kCaptures = 200, kHeapWarmUp = kCaptures / 2;
  // The heap gains some 60 KB in the first hundred captures and less than 20 KB in the second, though nothing leaks:
  // the pools start threads for every call, and the C library and OpenCV keep blocks for each thread that they meet,
  // up to some limit. A leak shows in every hundred alike: one of 700 bytes a capture exceeds this.
  constexpr int64_t kAllowedBytes = 64 << 10;

  const FrozenClock noTimeLimit;
  const SmallJobs jobs;
  const Handle handle;
  ASSERT_EQ(jobs.setUpCameras(handle), POK);
  const auto capture = [&] {
    const JobOutput depth = jobs.depth(handle);
    ASSERT_EQ(depth.result, POK);
    ASSERT_EQ(jobs.refocus(handle, depth).result, POK);
    ASSERT_EQ(jobs.enhance(handle).result, POK);
  };
  for (int i = 0; i < kWarmUp; ++i) capture();
  const int64_t blocksAfterWarmUp = PMem_CountLiveBlocks();
  int64_t bytesAfterWarmUp = 0;
  for (int i = kWarmUp; i < kCaptures && !HasFatalFailure(); ++i) {
    if (i == kHeapWarmUp) bytesAfterWarmUp = HeapBytesInUse();
    capture();
    ASSERT_EQ(PMem_CountLiveBlocks(), blocksAfterWarmUp) << "the memory service's blocks, after capture " << i;
  }
  const int64_t growth = HeapBytesInUse() - bytesAfterWarmUp;
  RecordProperty("heap growth", static_cast<int>(growth));
  EXPECT_LE(growth, kAllowedBytes);
}

}  // namespace
}  // namespace zeph::test
