// The Unpooling layer, the inverse of max pooling.
#pragma once

#include "nn/cpu/feature_map.h"
#include "nn/cpu/layers/pooling.h"

namespace zeph {

enum : QvrtStatus { QVRT_ERR_UNPOOL_SHAPE = -1 };

struct QvrtUnpoolingLayer {
  QvrtPoolingLayer stPool;  ///< the pooling to undo
  int32_t iScaleHgt = 0;    ///< the scales are checked by the forward entry and not read by the kernel
  int32_t iScaleWth = 0;
};

/// Puts each pooled value where its window has its first maximum in `reference`, the map that was pooled; later windows
/// win, and all else is 0. The output has the shape of `reference`. Also gives the codes of the pooling layer.
QvrtStatus qvUnpooling_c(const QvrtImg& pooled, const QvrtImg& reference, const QvrtPoolingLayer& pool,
                         const QvrtImg& output);

}  // namespace zeph
