// Finds faces, frontal or in profile, upright or turned by a right angle. One engine serves one thread at a time.
#pragma once

#include "base/owners.h"
#include "detect/face/models.h"

namespace zeph {

struct VFD_Engine;

/// The caller's arrays have room for the engine's most faces.
struct FaceDetResult {
  Rect* rects = nullptr;  ///< right and bottom are inclusive
  int32_t count = 0;
  /// 1 upright, 2 top to the left, 3 top to the right, 4 upside down. Their profiles are 5 and 12, 7 and 6, 11 and 10,
  /// 9 and 8.
  int32_t* codes = nullptr;
};

/// Modes 3 to 6 search for faces of code 1 to 4 alone, 7 and 9 for 1, 8 for all, and any other for 1 to 3. Images are
/// reduced to a longer side of 20 times `sizeFactor`, which is at most 25. PERR_GENERAL for a broken model;
/// PERR_INVALID_ARG; PERR_NO_MEMORY. Resetting `engine` releases it.
Result VFD_InitialFaceEngine(MemMgr* memory, Owned<VFD_Engine>& engine, int32_t mode, int32_t sizeFactor,
                             int32_t maxFaces, const VFD_Models& models = VFD_BuiltInModels());

/// For BGR24, YUYV, I420, I422H, NV12, NV21 and SP422. An image over seven times as long as wide has no faces.
/// PERR_INVALID_ARG; PERR_NO_MEMORY.
Result VFD_StillImageFaceDetection(VFD_Engine* engine, const PlaneImage* image, FaceDetResult* result);

}  // namespace zeph
