// Handles are independent: two of them on two threads at once give what one gives alone.
#include <gtest/gtest.h>

#include <thread>

#include "support/handle.h"
#include "support/platform_hooks.h"
#include "support/small_jobs.h"

namespace zeph::test {
namespace {

struct AllJobs {
  JobOutput depth, refocus, spin, enhancement, portrait;

  bool operator==(const AllJobs&) const = default;
};

/// A handle's whole life: Init, each job, Uninit.
AllJobs RunAll(const SmallJobs& jobs) {
  const Handle handle;
  AllJobs outputs;
  if (jobs.setUpCameras(handle) != POK) return outputs;
  outputs.depth = jobs.depth(handle);
  outputs.refocus = jobs.refocus(handle, outputs.depth);
  outputs.spin = jobs.refocus(handle, outputs.depth, ZEPH_EFFECT_SPIN);
  outputs.enhancement = jobs.enhance(handle);
  outputs.portrait = jobs.depth(handle, true);  // the segmentation runs on a thread of its own, on the shared driver
  return outputs;
}

TEST(Threads, TwoHandlesAtOnceGiveWhatOneGivesAlone) {
  const FrozenClock noTimeLimit;  // the thread sanitizer slows a capture with a face beyond its time budget
  const SmallJobs jobs;
  const AllJobs alone = RunAll(jobs);
  for (const JobOutput* output : {&alone.depth, &alone.refocus, &alone.spin, &alone.enhancement, &alone.portrait})
    ASSERT_EQ(output->result, POK);

  constexpr int kRounds = 2;  // the second round overlaps jobs that the first ran in step
  for (int round = 0; round < kRounds; ++round) {
    AllJobs first, second;
    std::thread other([&] { first = RunAll(jobs); });
    second = RunAll(jobs);
    other.join();
    EXPECT_TRUE(first == alone) << "round " << round;
    EXPECT_TRUE(second == alone) << "round " << round;
  }
}

}  // namespace
}  // namespace zeph::test
