#pragma once

#include "base/bands.h"
#include "base/owners.h"

namespace zeph {

/// Runs body(RowRange, T* scratch) on bands of rows, each with `scratchLength` uninitialised values of its own. These
/// are allocated first, so that a failure leaves the output untouched.
template <typename T, typename Body>
Result LowLight_RunBandsWithScratch(MemMgr* memory, TaskPool* pool, int rows, int scratchLength, const Body& body) {
  const int bands = pool ? kDefaultBands : 1;
  Plane<T> scratch;
  RETURN_IF_FAILED(scratch.allocate({AlignUp<int>(scratchLength, kMemAlignment), bands}, memory));
  return RunTasks(pool, bands, [&](int band) { body(BandRows(rows, bands, band), scratch.row(band)); });
}

}  // namespace zeph
