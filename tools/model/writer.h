// Encodes a graph as the two arrays that the network engine reads (see nn/model_format.h).
#pragma once

#include <cstdint>
#include <vector>

#include "model/graph.h"

namespace zeph::model {

struct Model {
  std::vector<float> proto;
  std::vector<uint8_t> param;
};

/// For the CPU back end. Layers that it runs only in place get a copy of an input that is needed again. Throws
/// std::invalid_argument for what the back end cannot express.
Model WriteCpuModel(const Graph& graph);

}  // namespace zeph::model
