// Conversion in stripes on a private pool, for callers that have none. The bytes are those of ImgCvt_Convert.
#pragma once

#include "base/task_pool.h"
#include "zephlens.h"

namespace zeph {

struct ImgCvtEngine;

/// The pair's number among those that the engine offers (0..45), or -1. Only the formats are read.
int32_t ImgCvt_TaskIndex(const PlaneImage& src, const PlaneImage& dst);

/// Starts four workers, and keeps offline processors switched on while the engine lives. Null on any failure.
ImgCvtEngine* ImgCvt_CreateEngine(MemMgr* memory);

/// One call at a time for each engine. A null `alpha` means 255. The results are those of ImgCvt_Convert, with
/// PRIM_ERR_NULL for a null engine and PRIM_ERR_IMAGE for a pair without a task index.
int32_t ImgCvt_Run(ImgCvtEngine* engine, const PlaneImage* src, const PlaneImage* dst, const uint8_t* alpha);

/// `memory` is the one it was created from. PRIM_ERR_NULL; or PRIM_ERR_RELEASE when the pool cannot be destroyed,
/// which keeps the record.
int32_t ImgCvt_DestroyEngine(MemMgr* memory, ImgCvtEngine* engine);

}  // namespace zeph
