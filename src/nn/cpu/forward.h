// One pass of a built net.
#pragma once

#include "nn/cpu/net.h"

namespace zeph {

/// Runs the layers in order, stopping at the first that fails, and copies the net's outputs to the caller. Until a
/// pass has succeeded, each one also binds the images to their pond buffers.
QvrtStatus qvNetForward(QvrtNet& net, std::span<const NetImgInf> inputs, std::span<const NetImgInf> outputs);

/// Copies the outputs of the pass that has just run, and ends that pass. Gives 0 or QVRT_ERR_OUTPUT.
QvrtStatus qvGetTheNetOutImgData(QvrtNet& net, std::span<const NetImgInf> outputs);

}  // namespace zeph
