// Expresses a source net in our operations. It is fully convolutional, so the image may have any size that its strides
// divide.
#pragma once

#include <map>

#include "model/graph.h"
#include "tflite/reader.h"

namespace zeph::tflite {

/// Makes a net for R, G, B take B, G, R. Its input must feed convolutions only.
void ReverseInputChannels(Net& net);

/// Appends the operators up to the one that writes the source's tensor `last`. Gives the graph's tensor for each of the
/// source's, except that one which only a hard swish reads holds a sixth of its values.
std::map<int, model::TensorId> ImportNet(const Net& net, int last, model::Graph& graph, model::TensorId image);

}  // namespace zeph::tflite
