// The Slice layer.
#pragma once

#include "nn/cpu/feature_map.h"

namespace zeph {

enum : QvrtStatus { QVRT_ERR_SLICE_NULL = 659, QVRT_ERR_SLICE_SHAPE = 660 };

struct QvrtSliceLayer {
  int32_t iAxis = 0;  ///< 256 x dims + axis, outermost axis first; dims is that of the input
};

/// Each output takes the next run along the axis, as long as itself. The end of the input may be left over.
QvrtStatus qvSlice(const QvrtImg& input, int32_t axisCode, const QvrtTensVec& outputs);

}  // namespace zeph
