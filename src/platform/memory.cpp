#include "platform/memory.h"

#include <sys/mman.h>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <new>

namespace zeph {
namespace {

// The address sanitizer can only guard the ends of blocks that come from the heap one by one.
#ifdef ZEPH_SANITIZED
constexpr bool kServeFromArenas = false;
#else
constexpr bool kServeFromArenas = true;
#endif

// Beyond any real need. Refusing it here keeps the size arithmetic below from overflowing.
constexpr size_t kMaxBlockBytes = size_t{1} << 34;

constexpr size_t kHugePageBytes = size_t{2} << 20;

std::atomic<int64_t> successesBeforeFailure{-1};
std::atomic<bool (*)()> failurePolicy{nullptr};
std::atomic<int> fillValue{-1};
std::atomic<int64_t> liveBlocks{0};

/// Precedes each run of an arena. The runs lie back to back and cover it.
struct alignas(kMemAlignment) Run {
  size_t units;  // length in multiples of sizeof(Run), this header included
  bool used;
};

bool IsOrderedFailure() {
  if (bool (*const policy)() = failurePolicy.load(); policy && policy()) return true;
  return successesBeforeFailure.load() >= 0 && successesBeforeFailure.fetch_sub(1) == 0;
}

/// Touching a fresh image page by page can cost more than the kernel that fills it, so large blocks ask for huge pages.
void* AllocateFromHeap(size_t bytes) {
  void* block = nullptr;
  if (bytes >= kHugePageBytes) {
    if (posix_memalign(&block, kHugePageBytes, bytes) != 0) return nullptr;
    madvise(block, bytes, MADV_HUGEPAGE);
    return block;
  }
  return posix_memalign(&block, kMemAlignment, bytes == 0 ? 1 : bytes) == 0 ? block : nullptr;
}

}  // namespace

struct MemMgr {
  std::mutex mutex;
  Run* begin = nullptr;
  Run* end = nullptr;
};

namespace {

/// First fit; free neighbours are joined as the search passes them.
void* AllocateFromArena(MemMgr& arena, size_t bytes) {
  const size_t units = 2 + bytes / sizeof(Run);
  std::lock_guard lock(arena.mutex);
  for (Run* run = arena.begin; run != arena.end; run += run->units) {
    if (run->used) continue;
    while (run + run->units != arena.end && !run[run->units].used) run->units += run[run->units].units;
    if (run->units < units) continue;
    if (run->units > units) new (run + units) Run{run->units - units, false};
    *run = {units, true};
    return run + 1;
  }
  return nullptr;
}

bool Holds(const MemMgr& arena, const void* block) {
  return std::less<const void*>()(arena.begin, block) && std::less<const void*>()(block, arena.end);
}

}  // namespace

void* PMemAlloc(MemMgr* manager, size_t bytes) {
  if (bytes > kMaxBlockBytes || IsOrderedFailure()) return nullptr;
  void* block = kServeFromArenas && manager ? AllocateFromArena(*manager, bytes) : nullptr;
  if (!block) block = AllocateFromHeap(bytes);
  if (!block) return nullptr;
  if (const int value = fillValue.load(); value >= 0) std::memset(block, value, bytes);
  ++liveBlocks;
  return block;
}

void PMemFree(MemMgr* manager, void* block) {
  if (!block) return;
  --liveBlocks;
  if (manager && Holds(*manager, block)) {
    std::lock_guard lock(manager->mutex);
    static_cast<Run*>(block)[-1].used = false;
  } else {
    std::free(block);
  }
}

MemMgr* PMemMgrCreate(void* buffer, size_t bytes) {
  void* record = buffer ? PMemAlloc(nullptr, sizeof(MemMgr)) : nullptr;
  if (!record) return nullptr;
  auto* manager = new (record) MemMgr;
  if (std::align(alignof(Run), sizeof(Run), buffer, bytes)) {
    manager->begin = new (buffer) Run{bytes / sizeof(Run), false};
    manager->end = manager->begin + manager->begin->units;
  }
  return manager;
}

void PMemMgrDestroy(MemMgr* manager) {
  if (!manager) return;
  manager->~MemMgr();
  PMemFree(nullptr, manager);
}

void PMem_FailAfter(int64_t successes) { successesBeforeFailure = successes; }
bool PMem_IsFailurePending() { return successesBeforeFailure >= 0; }
void PMem_SetFailurePolicy(bool (*policy)()) { failurePolicy = policy; }
void PMem_FillNewBlocks(int value) { fillValue = value; }
int64_t PMem_CountLiveBlocks() { return liveBlocks; }

}  // namespace zeph
