/*
 * Picks a median filter by window and method and runs it on one frame's luma after another,
 * stopping at the first failure; frames done by then stay filtered.
 */
#include "lowlight/pre_filter.h"

#include "lowlight/common/images.h"
#include "lowlight/kernels/medians.h"

namespace zeph {

Result LowLight_PreFilter(MemMgr* memory, TaskPool* pool, const LowLightFrameList& frames, int method, int window,
                          View<uint8_t> scratch) {
  const auto filter = [&](View<uint8_t> luma) -> Result {
    if (window == 3 && method == 0) return LowLight_Median3x3(memory, pool, luma, scratch);
    if (window == 3 && method == 1) return LowLight_MedianCross3(memory, pool, luma, scratch);
    if (window == 5) return LowLight_MedianCross5(memory, pool, luma, scratch);
    if (window == 7) return LowLight_MedianCross7(memory, pool, luma);
    return POK;
  };
  for (const PlaneImage* frame : frames.span()) {
    // Packed formats interleave luma with chroma in plane 0, so a median there would mix the two.
    if (!LowLight_IsPackedFormat(frame->u32Format)) RETURN_IF_FAILED(filter(PlaneImage_Plane(*frame, 0)));
  }
  return POK;
}

}  // namespace zeph
