// Padded and cropped copies, one launch each.
#pragma once

#include "nn/opencl/pool.h"
#include "nn/records.h"

namespace zeph {

/// Writes all of `padded`: the source at the top and left pads, which may be negative, and the border around it.
/// Gives QVRT_CL_ERR_BORDER for pads that do not apply and for QVRT_CL_PAD_REFUSED.
QvrtStatus qvMakeBorder3D_cl(QvrtClNetCtx& ctx, const QvrtPad& pad, const QvrtClTensor& source,
                             const QvrtClTensor& padded);

/// The same into an image borrowed under `tag`.
QvrtStatus qvBorrowPaddedCL(QvrtClNetCtx& ctx, uint32_t tag, const QvrtPad& pad, const QvrtClTensor& source,
                            QvrtClScratch& padded);

/// Fills `out` with what `full` holds from the top and left pads on.
QvrtStatus qvCropBorder3D_cl(QvrtClNetCtx& ctx, const QvrtPad& pad, const QvrtClTensor& full, const QvrtClTensor& out);

}  // namespace zeph
