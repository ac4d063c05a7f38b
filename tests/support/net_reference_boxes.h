// The reference for the operations that produce lists of boxes. Each gives its rows one after the other.
#pragma once

#include "support/net_reference.h"

namespace zeph::test {

std::vector<double> ReferenceBoxes(const model::PriorBox& op, const std::vector<NetTensor>& inputs);
std::vector<double> ReferenceBoxes(const model::DetectionOutput& op, const std::vector<NetTensor>& inputs);
std::vector<double> ReferenceBoxes(const model::Proposal& op, const std::vector<NetTensor>& inputs);

}  // namespace zeph::test
