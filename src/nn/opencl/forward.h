// One pass of a built net.
#pragma once

#include "nn/opencl/net.h"

namespace zeph {

/// Runs the steps in order and copies the outputs, which waits for the device. Until a pass has succeeded, each one
/// binds the tensors to the pool's images. Nothing is written to `outputs` unless every step was enqueued.
QvrtStatus qvNetForwardCL(QvrtClNet& net, std::span<const NetImgInfCL> inputs, std::span<const NetImgInfCL> outputs);

}  // namespace zeph
