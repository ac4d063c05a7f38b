// Which neighbouring layers run as one.
#pragma once

#include "nn/opencl/net.h"

namespace zeph {

/// The number of layers in the step that starts with the first of `rest`, which reaches to the end of the net: 2 for
/// a Conv, Deconv or Eltwise with its Relu, 3 for a ChannelConcat with its ChannelTranspose and Reshape, otherwise 1.
/// The tensors between them are never written, so nobody else may need them.
size_t qvCountFusedLayersCL(std::span<const QvrtClLayerUnit> rest);

}  // namespace zeph
