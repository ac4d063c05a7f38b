// Allocations of a job, failed one at a time: the job reports it or does without, frees what it took, and leaves a
// handle that does the job as well as before.
#include <execinfo.h>
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "support/handle.h"
#include "support/platform_hooks.h"
#include "support/small_jobs.h"

namespace zeph::test {
namespace {

/// Ends the process if a run lasts longer than any run can, naming it, since a test that hangs tells nothing.
class Watchdog {
 public:
  explicit Watchdog(std::string run) : run_(std::move(run)), thread_([this] { watch(); }) {}
  ~Watchdog() {
    {
      std::lock_guard lock(mutex_);
      done_ = true;
    }
    woken_.notify_one();
    thread_.join();
  }

 private:
  // Far beyond a run of a small job, even under a sanitizer on a busy machine.
  static constexpr std::chrono::seconds kLimit{120};

  void watch() {
    std::unique_lock lock(mutex_);
    if (woken_.wait_for(lock, kLimit, [this] { return done_; })) return;
    std::fprintf(stderr, "the job hangs when %s\n", run_.c_str());
    std::abort();
  }

  std::string run_;
  std::mutex mutex_;
  std::condition_variable woken_;
  bool done_ = false;
  std::thread thread_;
};

/// Readies the handle of a disturbed run, undisturbed: with nothing to do, each run takes the handle as the one before
/// left it.
using Prepare = std::function<void()>;

/// A job run without failures, and what every run that follows a disturbed one must match.
struct Baseline {
  Baseline(const std::function<JobOutput()>& job, const Prepare& prepare)
      : output((prepare(), job())), blocksHeld(PMem_CountLiveBlocks()) {
    EXPECT_EQ(output.result, POK);
  }

  /// A disturbed run gives a failure code, or the undisturbed output when it could do without the block. Then the
  /// handle must do the job again as before, holding no more blocks than before.
  void expectRecovery(const std::function<JobOutput()>& job, const JobOutput& disturbed, const std::string& run) const {
    EXPECT_TRUE(disturbed.result != POK || disturbed == output) << "a wrong output reported as success when " << run;
    JobOutput again;
    {
      const Watchdog watchdog("it runs again after " + run);  // a lock that the failure left held shows here
      again = job();
    }
    EXPECT_EQ(again.result, POK) << "after " << run;
    EXPECT_TRUE(again == output) << "a different output after " << run;
    EXPECT_EQ(PMem_CountLiveBlocks(), blocksHeld) << "a leak when " << run;
  }

  JobOutput output;
  int64_t blocksHeld;
};

/// Fails allocation number 0, `stride`, 2 `stride` ... of `job`, until a run makes no more allocations than that.
/// Returns the number of allocations in a run.
int64_t FailEveryNthAllocation(const std::function<JobOutput()>& job, int64_t stride, const Prepare& prepare) {
  const Baseline baseline(job, prepare);
  for (int64_t successes = 0;; successes += stride) {
    const std::string run = "allocation " + std::to_string(successes) + " fails";
    prepare();
    PMem_FailAfter(successes);
    JobOutput disturbed;
    {
      const Watchdog watchdog(run);
      disturbed = job();
    }
    const bool reached = !PMem_IsFailurePending();
    PMem_FailAfter(-1);
    if (!reached) {
      EXPECT_TRUE(disturbed == baseline.output) << "an undisturbed run differs";
      return successes;
    }
    baseline.expectRecovery(job, disturbed, run);
    if (testing::Test::HasFailure()) return successes;
  }
}

// A site is the call stack of an allocation: the same code on another road, or another band's thread, counts once.
constexpr int kSiteFrames = 16;
using Site = std::vector<void*>;

// Under the sanitizers a run takes several times as long, and only every third site fails.
#ifdef ZEPH_SANITIZED
constexpr size_t kSiteStride = 3;
#else
constexpr size_t kSiteStride = 1;
#endif

std::mutex siteMutex;
std::set<Site> knownSites;
Site lastFailedSite;
bool failureArmed = false;

/// Fails the first allocation of a run from a site that is new, and meets the stride.
bool FailANewSite() {
  Site site(kSiteFrames);
  site.resize(backtrace(site.data(), kSiteFrames));
  std::lock_guard lock(siteMutex);
  if (!failureArmed || !knownSites.insert(site).second || knownSites.size() % kSiteStride != 0) return false;
  failureArmed = false;
  lastFailedSite = site;
  return true;
}

/// Makes the sites of `job` known, so that they need not fail again in another job.
void LearnSites(const std::function<JobOutput()>& job) {
  failureArmed = true;
  PMem_SetFailurePolicy([] {
    Site site(kSiteFrames);
    site.resize(backtrace(site.data(), kSiteFrames));
    std::lock_guard lock(siteMutex);
    knownSites.insert(site);
    return false;
  });
  job();
  PMem_SetFailurePolicy(nullptr);
  failureArmed = false;
}

/// Runs `job` until each of its sites that is not known yet has failed once, in the order in which they come. Returns
/// the number of new sites.
size_t FailEachAllocationSite(
    const std::function<JobOutput()>& job, const Prepare& prepare = [] {}) {
  const Baseline baseline(job, prepare);
  const size_t sitesBefore = knownSites.size();
  for (;;) {
    const std::string run = "site " + std::to_string(knownSites.size()) + " fails";
    prepare();
    failureArmed = true;
    PMem_SetFailurePolicy(FailANewSite);
    JobOutput disturbed;
    {
      const Watchdog watchdog(run);
      disturbed = job();
    }
    PMem_SetFailurePolicy(nullptr);
    if (std::exchange(failureArmed, false)) {
      EXPECT_TRUE(disturbed == baseline.output) << "an undisturbed run differs";
      return knownSites.size() - sitesBefore;
    }
    baseline.expectRecovery(job, disturbed, run);
    if (testing::Test::HasFailure()) {
      std::fputs("The site:\n", stderr);
      backtrace_symbols_fd(lastFailedSite.data(), static_cast<int>(lastFailedSite.size()), 2);
      return knownSites.size() - sitesBefore;
    }
  }
}

/// Every site once that has not failed in this test yet, and then every `stride`th allocation, which reaches later
/// turns of the loops.
void FailAllocations(
    const std::string& name, const std::function<JobOutput()>& job, int64_t stride, const Prepare& prepare = [] {}) {
  testing::Test::RecordProperty(name + " sites", static_cast<int>(FailEachAllocationSite(job, prepare)));
  if (testing::Test::HasFailure()) return;
  testing::Test::RecordProperty(name + " allocations", static_cast<int>(FailEveryNthAllocation(job, stride, prepare)));
}

// A depth job makes some 700 allocations from 160 sites, and one with a face 1300, from 160 sites more; a refocus some
// 350 from 65, with 5 more for an effect, and a merge 230 from 70. A depth job takes a tenth of a second, and the
// sanitizers' several times that: the strides keep each test within a few minutes.
#ifdef ZEPH_SANITIZED
constexpr int64_t kStrideScale = 4;
#else
constexpr int64_t kStrideScale = 1;
#endif
constexpr int64_t kDepthStride = 7 * kStrideScale, kFaceStride = 29 * kStrideScale, kRefocusStride = 3 * kStrideScale,
                  kEnhancementStride = kStrideScale;

// Runs on fresh handles repeat Init and, for a refocus, the depth: they fail every site, and a sparser stride.
constexpr int64_t kFirstJobStride = 23 * kStrideScale;

/// A handle that each disturbed run replaces with a new one, set up by `ready`, so that what a handle makes only at
/// its first job fails too: the cameras' rectification, the map that a capture keeps from its first refocus, an
/// effect's engine.
class FreshHandle {
 public:
  explicit FreshHandle(std::function<void(ZephHandle)> ready) : ready_(std::move(ready)) {}
  FreshHandle(const FreshHandle&) = delete;
  ~FreshHandle() { VLM_ZEPH_Uninit(&handle_); }

  void renew() {
    VLM_ZEPH_Uninit(&handle_);
    ASSERT_EQ(VLM_ZEPH_Init(&handle_, ZEPH_MODE_CAPTURE), POK);
    ready_(handle_);
  }

  operator ZephHandle() const { return handle_; }

 private:
  std::function<void(ZephHandle)> ready_;
  ZephHandle handle_ = nullptr;
};

class AllocationFailures : public testing::Test {
 protected:
  void SetUp() override {
    if (kSkipLongRepeats) GTEST_SKIP() << "too slow under the thread sanitizer";
    knownSites.clear();
    ASSERT_EQ(jobs.setUpCameras(handle), POK);
  }

  LogCapture quiet;
  FrozenClock noTimeLimit;  // the sanitizers slow a capture beyond its time budget
  SmallJobs jobs;
  Handle handle;
};

TEST_F(AllocationFailures, Depth) {
  FailAllocations(
      "depth", [&] { return jobs.depth(handle); }, kDepthStride);
}

TEST_F(AllocationFailures, DepthWithAFace) {
  LearnSites([&] { return jobs.depth(handle); });  // those of a depth job without a face
  FailAllocations(
      "depth with a face", [&] { return jobs.depth(handle, true); }, kFaceStride);
}

TEST_F(AllocationFailures, RefocusWithAndWithoutAnEffect) {
  const JobOutput stored = jobs.depth(handle);
  ASSERT_EQ(stored.result, POK);
  using Effect = std::pair<int32_t, const char*>;
  for (const auto& [effect, name] :
       {Effect{ZEPH_EFFECT_NONE, "refocus"}, {ZEPH_EFFECT_SPIN, "spin"}, {ZEPH_EFFECT_ZOOM, "zoom"}}) {
    SCOPED_TRACE(name);
    FailAllocations(
        name, [&] { return jobs.refocus(handle, stored, effect); }, kRefocusStride);
  }
}

/// The sites of the jobs on a handle that has done them before are known first, so that the fresh handles fail the
/// others.
TEST_F(AllocationFailures, FirstJobsOfAHandle) {
  const JobOutput stored = jobs.depth(handle);
  ASSERT_EQ(stored.result, POK);
  LearnSites([&] { return jobs.depth(handle); });
  FreshHandle fresh([&](ZephHandle ready) { EXPECT_EQ(jobs.setUpCameras(ready), POK); });
  FailAllocations(
      "first depth", [&] { return jobs.depth(fresh); }, kFirstJobStride, [&] { fresh.renew(); });
  if (HasFailure()) return;

  using Effect = std::pair<int32_t, const char*>;
  for (const auto& [effect, name] : {Effect{ZEPH_EFFECT_NONE, "first refocus"},
                                     {ZEPH_EFFECT_SPIN, "first spin"},
                                     {ZEPH_EFFECT_ZOOM, "first zoom"}}) {
    SCOPED_TRACE(name);
    jobs.refocus(handle, stored, effect);  // what only this first run makes is for the fresh handles to fail
    LearnSites([&] { return jobs.refocus(handle, stored, effect); });
    FreshHandle afterDepth([&](ZephHandle ready) {
      EXPECT_EQ(jobs.setUpCameras(ready), POK);
      EXPECT_EQ(jobs.depth(ready).result, POK);
    });
    FailAllocations(
        name, [&] { return jobs.refocus(afterDepth, stored, effect); }, kFirstJobStride, [&] { afterDepth.renew(); });
    if (HasFailure()) return;
  }
}

TEST_F(AllocationFailures, Enhancement) {
  FailAllocations(
      "merge", [&] { return jobs.enhance(handle); }, kEnhancementStride);
}

/// Lifecycle.InitUnwindsFromEveryFailedAllocation fails each allocation of an Init without OpenCL. This one has the
/// driver, whose nets are made at Init and which the handles share: a handle made after a failure must merge a burst,
/// and in the end a capture with a face, which runs the OpenCL nets, must give what it gave before.
TEST(AllocationFailuresOfInit, EachSiteWithOpenCl) {
  if (kSkipLongRepeats) GTEST_SKIP() << "too slow under the thread sanitizer";
  const LogCapture quiet;
  const FrozenClock noTimeLimit;
  const SmallJobs jobs;
  const auto portrait = [&] {
    const Handle handle;
    EXPECT_EQ(jobs.setUpCameras(handle), POK);
    return jobs.depth(handle, true);
  };
  const JobOutput stored = portrait();
  ASSERT_EQ(stored.result, POK);
  knownSites.clear();
  const size_t sites = FailEachAllocationSite([&] {
    ZephHandle handle = nullptr;
    JobOutput output{VLM_ZEPH_Init(&handle, ZEPH_MODE_CAPTURE)};
    EXPECT_EQ(handle != nullptr, output.result == POK);
    PMem_SetFailurePolicy(nullptr);  // only Init's own allocations fail
    if (output.result == POK) output = jobs.enhance(handle);
    VLM_ZEPH_Uninit(&handle);
    return output;
  });
  RecordProperty("sites", static_cast<int>(sites));
  EXPECT_TRUE(portrait() == stored) << "the shared driver after the failures";
}

}  // namespace
}  // namespace zeph::test
