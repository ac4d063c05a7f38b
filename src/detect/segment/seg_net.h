// One segmentation network: a colour image of the model's size goes in, and a mask of that size comes out.
#pragma once

#include <cstdint>

#include "base/geometry.h"
#include "base/owners.h"

namespace zeph {

inline constexpr int32_t kPortraitSegModelId = 12;
inline constexpr int32_t kHandSegModelId = 958;

/// The back end's code for a network that it could not create.
inline constexpr Result kSegNetUnavailable = -1;

struct SegModelGeometry {
  Size size;
  int32_t channels = 0;  ///< of the output
};

/// It serves one thread at a time.
struct SegNetCtx {
  MemMgr* memory = nullptr;
  int32_t modelId = 0;
  SegModelGeometry geometry;

  /// Set by the loader: turns packed B, G, R pixels into packed planes of scores, the background's first.
  Result (*forward)(SegNetCtx& net, const uint8_t* image, float* scores) = nullptr;
};

struct SegModelLoader {
  /// Binds a context, whose id and geometry are filled in, to the model's network.
  Result (*load)(SegNetCtx& net);
};

const SegModelLoader* SegNet_GetModel12Loader();
const SegModelLoader* SegNet_GetModel958Loader();

/// All zero for an id without a model. PERR_INVALID_ARG outside 1 to 6000.
Result SegNet_GetModelGeometry(int32_t modelId, SegModelGeometry& geometry);

/// PERR_INVALID_ARG for such an id, a null loader or an owner that is not empty; PERR_NO_MEMORY; the loader's code.
Result SegNet_Create(MemMgr* memory, int32_t modelId, const SegModelLoader* loader, Owned<SegNetCtx>& net);

/// What the owner of a context calls. Null is ignored.
void SegNet_Release(SegNetCtx* net);

/// The mask is the foreground's probability, stretched so that the least is 0 and the greatest 255. Both sides are
/// packed. PERR_INVALID_ARG for a null pointer or too few bytes, PERR_NO_MEMORY, or the network's code; the mask is
/// written only on success.
Result SegNet_Process(SegNetCtx* net, const uint8_t* image, uint32_t imageBytes, uint8_t* mask, uint32_t maskBytes);

}  // namespace zeph
