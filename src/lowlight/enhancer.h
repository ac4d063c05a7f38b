// The low-light enhancer's entry points.
#pragma once

#include "base/result.h"
#include "lowlight/common/context.h"
#include "lowlight/common/param.h"
#include "lowlight/param_access.h"

namespace zeph {

/// Writes the defaults over the whole block. PERR_INVALID_ARG for null.
Result BASE_VNS_GetDefaultParam(LowLightParam* param);

/// Makes a context whose allocations all come from `memory`. After a failure `*context` is as it was.
Result BASE_VNS_Init(MemMgr* memory, LowLightContext** context);

/// Frees the context with its stored mask and clears `*context`. Null and foreign contexts are ignored.
void BASE_VNS_Uninit(LowLightContext** context);

/// Takes a GRAY depth mask (else PERR_UNSUPPORTED), low on the subject, for the next run. It is kept, thresholded, only
/// if it shows a clear subject; POK does not tell. Every call drops an earlier mask, also one with a null `mask`, which
/// gives PERR_INVALID_ARG.
Result BASE_VNS_SetForeMaskImg(LowLightContext* context, const PlaneImage* mask);

/// Makes one image of 2 to 12 frames of one size and format. THE FRAMES ARE USED AS SCRATCH, and the stored mask is
/// used up whatever the result. `param` may be null for the defaults; its refImgNum receives the fusion's reference.
///
/// `output` has the frames' size and format; NV12 and NV21 may be swapped, and 4:2:2 frames with a luma plane may also
/// become NV12, NV21, YUYV or (from either two-plane order) the other order. The width is even, and for 4:2:0 frames
/// the height too. Frames below 100 pixels on a side are not enhanced: the first, which may be the only one, is copied.
///
/// PERR_INVALID_ARG; PERR_UNSUPPORTED when `output` is one of the frames, or when a frame is only to be copied but
/// needs more conversion than a swap of U and V; PERR_BAD_STATE when the workers cannot start; PERR_NO_MEMORY.
Result BASE_VNS_Enhancement(LowLightContext* context, LowLightParam* param, const LowLightFrameList* frames,
                            const PlaneImage* output);

}  // namespace zeph
