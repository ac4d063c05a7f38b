// The two layers whose work is done on the host.
#pragma once

#include "nn/opencl/context.h"
#include "nn/opencl/layer_records.h"
#include "nn/opencl/super_net.h"

namespace zeph {

/// Converts the caller's image to float planes, uploads them, and applies mean and norm on the device.
QvrtStatus qvInpImgLayer_cl(QvrtClNetCtx& ctx, QvrtClInpImgLayer& layer, const NetImgInfCL& image,
                            const QvrtClTensor& out);

/// Reads its three inputs back, selects the detections and uploads them. Gives QVRT_ERR_DETECTION for whatever
/// qvSelectDetections refuses, and without host memory.
QvrtStatus qvDetectionOutputLayer_cl(QvrtClNetCtx& ctx, QvrtClDetectionOutputLayer& layer, QvrtClTensorList inputs,
                                     const QvrtClTensor& out);

}  // namespace zeph
