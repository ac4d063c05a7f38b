// The Permute layer.
#pragma once

#include "nn/cpu/feature_map.h"

namespace zeph {

enum : QvrtStatus { QVRT_ERR_PERMUTE_NULL = 771, QVRT_ERR_PERMUTE_SHAPE = 772 };

struct QvrtPermuteLayer {
  int32_t iOrder = 0;  ///< the output's axes, for 0 to 5: CHW, CWH, HCW, HWC, WCH, WHC
};

QvrtStatus qvPermute(const QvrtImg& input, int32_t order, const QvrtImg& output);

}  // namespace zeph
