// Resizing of GRAY and NV21 images in one stripe per worker. The bytes are those of base/resize/plane_resize.h.
#pragma once

#include <span>

#include "base/task_pool.h"

namespace zeph {

struct ImgResizeEngine;

/// Any other method is bilinear.
inline constexpr uint32_t kResizeNearest = 2;

/// Works on `pool`, or without one on a pool of its own for all processors. Keeps offline processors switched on while
/// it lives. Null on any failure.
ImgResizeEngine* ImgResize_CreateEngine(TaskPool* pool);

/// One call at a time for each engine. PRIM_ERR_NULL; PRIM_ERR_IMAGE for differing or other formats, or a side below 3;
/// PRIM_ERR_NO_MEMORY.
int32_t ImgResize_Run(ImgResizeEngine* engine, const PlaneImage* src, const PlaneImage* dst, uint32_t method);

/// The given rows alone, on the calling thread. `work` has ImgResize_ImageWorkSize elements, or is null for a buffer of
/// the function's own. Rows outside the destination give PRIM_ERR_IMAGE.
int32_t ImgResize_RunStripe(std::span<uint16_t> work, const PlaneImage* src, const PlaneImage* dst, uint32_t method,
                            RowRange rows);

/// The caller's pool lives on. PRIM_ERR_NULL; or PRIM_ERR_RELEASE when the engine's own pool cannot be destroyed, which
/// keeps the record.
int32_t ImgResize_DestroyEngine(ImgResizeEngine* engine);

}  // namespace zeph
