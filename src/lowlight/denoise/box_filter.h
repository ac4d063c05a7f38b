#pragma once

#include "base/result.h"
#include "base/view.h"
#include "platform/memory.h"

namespace zeph {

/// How far a window reaches from its pixel.
struct LowLightBoxRadii {
  int left;
  int top;
  int right;
  int bottom;
};

/// The mean over a window that is clipped to the image. The reciprocal of its area is truncated, so a flat image comes
/// out one level lower unless that area is a power of two. `dst` has the size of `src`, and may be it.
///
/// PERR_INVALID_ARG for a null image, a negative radius, or a window only one pixel wide or high. After PERR_NO_MEMORY
/// nothing has been written.
Result LowLight_BoxFilter(MemMgr* memory, ConstView<uint8_t> src, View<uint8_t> dst, const LowLightBoxRadii& radii);
Result LowLight_BoxFilter(MemMgr* memory, ConstView<Pixel3> src, View<Pixel3> dst, const LowLightBoxRadii& radii);

}  // namespace zeph
