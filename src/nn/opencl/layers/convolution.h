// The convolution proper, which one form of deconvolution runs as too.
#pragma once

#include "nn/opencl/context.h"
#include "nn/opencl/layer_records.h"

namespace zeph {

/// Convolves with `pad` in place of the filter's own. A padded copy, if one is needed, is borrowed under `padTag`.
QvrtStatus qvConvolveCL(QvrtClNetCtx& ctx, const QvrtClFilter& filter, const QvrtPad& pad, uint32_t padTag,
                        const QvrtClTensor& in, const QvrtClTensor& out);

}  // namespace zeph
