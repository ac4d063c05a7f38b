// The ShuffleChannel layer.
#pragma once

#include "nn/cpu/feature_map.h"

namespace zeph {

enum : QvrtStatus { QVRT_ERR_SHUFFLE = 100 };

struct QvrtShuffleChannelLayer {
  int32_t iGroupNum = 0;
};

/// Interleaves the groups of channels: with two groups, 0 1 2 3 4 5 becomes 0 3 1 4 2 5. Out of place.
QvrtStatus qvShuffleChannel_c(const QvrtImg& input, int32_t groups, const QvrtImg& output);

}  // namespace zeph
