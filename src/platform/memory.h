// The platform memory service. All functions are thread-safe.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace zeph {

/// Serves allocations from inside a caller's buffer. A null manager stands for the general heap.
struct MemMgr;

inline constexpr size_t kMemAlignment = 64;

/// An uninitialised block aligned to kMemAlignment (also for 0 bytes), or null. An exhausted manager falls back to the
/// heap, so work-size estimates need not be exact.
void* PMemAlloc(MemMgr* manager, size_t bytes);

/// Returns a block to the manager that it was asked of. Null is ignored.
void PMemFree(MemMgr* manager, void* block);

inline void PMemCpy(void* dst, const void* src, size_t bytes) {
  if (bytes != 0) std::memcpy(dst, src, bytes);
}

inline void PMemSet(void* dst, uint8_t value, size_t bytes) {
  if (bytes != 0) std::memset(dst, value, bytes);
}

/// A manager over `buffer`, which must outlive it; null for a null buffer or without memory.
MemMgr* PMemMgrCreate(void* buffer, size_t bytes);

/// Ends a manager whose blocks have all been freed. Null is ignored.
void PMemMgrDestroy(MemMgr* manager);

// Process-wide switches for tests.

/// Makes the allocation after `successes` further ones fail, once. A negative count disarms it.
void PMem_FailAfter(int64_t successes);

/// Whether the failure ordered by PMem_FailAfter is still to come.
bool PMem_IsFailurePending();

/// Asks `policy`, on the allocating thread, whether each allocation is to fail; null ends it. For tests that fail
/// allocations by the code that makes them rather than by their number.
void PMem_SetFailurePolicy(bool (*policy)());

/// Fills every new block with `value`, to expose reads of unwritten memory. A negative value ends it.
void PMem_FillNewBlocks(int value);

int64_t PMem_CountLiveBlocks();

}  // namespace zeph
