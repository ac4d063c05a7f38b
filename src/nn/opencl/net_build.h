// The three stages of building a net, in their order. Each may throw std::bad_alloc.
#pragma once

#include "nn/opencl/net.h"

namespace zeph {

/// Reads the description: header, layers, name tables and the list of local sizes.
QvrtStatus qvSetupLayersCL(QvrtModelProto proto, QvrtClNet& net);

/// Uploads each layer's block of the weight array, and the means and norms of the inputs.
QvrtStatus qvCreateLayersCL(QvrtModelParam param, std::span<const InpImgMeanNormInfCL> inputs, QvrtClNet& net);

/// Checks the shapes, groups the layers into steps, gives every tensor a slot of the pool, creates the pool's images
/// and counts the launches to reserve.
QvrtStatus qvCreateFeatureMapsCL(QvrtClNet& net);

}  // namespace zeph
