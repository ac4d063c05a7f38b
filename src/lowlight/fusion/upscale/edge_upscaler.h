// Enlarges a frame by 2, 3 or 4. The luma samples keep their values on a lattice of the destination, the gaps are
// filled with cubic interpolation, and along edges they are recomputed with filters trained for the local pattern of
// bright and dark. Chroma is bilinear.
#pragma once

#include "base/owners.h"
#include "base/plane_image.h"

namespace zeph {

struct EdgeUpscaler {
  MemMgr* memory = nullptr;
  uint32_t format = 0;
  Size srcSize;
  Size dstSize;
  int factor = 0;
  Plane<uint8_t> edgeFlags;   ///< of the source's size
  Plane<uint8_t> denseEdges;  ///< likewise
};

/// PERR_UNSUPPORTED for anything but NV12, NV21, I420 and GRAY, for an odd or negative source side, and for widths that
/// give no factor of 2 to 4. PERR_NO_MEMORY.
Result EdgeUpscaler_Create(MemMgr* memory, uint32_t format, Size srcSize, Size dstSize, EdgeUpscaler& upscaler);

inline void EdgeUpscaler_Destroy(EdgeUpscaler& upscaler) { upscaler = {}; }

/// Runs on threads of its own. PERR_UNSUPPORTED unless the images have the upscaler's format and sizes, and the
/// destination is exactly factor x source. PERR_NO_MEMORY.
Result EdgeUpscaler_Process(EdgeUpscaler& upscaler, const PlaneImage& src, const PlaneImage& dst);

/// Both in one. PERR_INVALID_ARG for null.
Result Fusion_EdgeUpscale(MemMgr* memory, const PlaneImage* src, const PlaneImage* dst);

}  // namespace zeph
