// The upscaler's bilinear resize: 7-bit weights, rounded once at the end. The first pixels of both planes coincide, and
// the last source column and row repeat.
#pragma once

#include "base/owners.h"

namespace zeph {

struct FusionScaleTap {
  int first;
  int second;
  int weight;  ///< of the second, out of 128
};

/// One tap for each destination column and row.
struct FusionScaleTables {
  Buffer<FusionScaleTap> columns;
  Buffer<FusionScaleTap> rows;
};

/// The sizes are positive, in pixels. PERR_NO_MEMORY.
Result Fusion_BuildScaleTables(MemMgr* memory, Size srcSize, Size dstSize, FusionScaleTables& tables);

/// Writes `rows` of `dst`, whose pixels have 1 or 2 interleaved channels (else PERR_UNSUPPORTED). PERR_INVALID_ARG
/// without tables; PERR_NO_MEMORY.
Result Fusion_ScaleWorker(MemMgr* memory, ConstView<uint8_t> src, View<uint8_t> dst, int channels,
                          const FusionScaleTables& tables, RowRange rows);

}  // namespace zeph
