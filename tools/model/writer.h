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

/// For the OpenCL back end, with a local work size for each of the first launches if wanted. Throws likewise, but
/// leaves it to the back end to refuse a window that it has no kernel for, or an output that a later layer reads.
Model WriteOpenClModel(const Graph& graph, const std::vector<std::array<int, 3>>& localSizes = {});

}  // namespace zeph::model
