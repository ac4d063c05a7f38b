// What the planner has to know about each type of layer.
#pragma once

#include "nn/opencl/net.h"

namespace zeph {

/// Whether the sides of the layer's outputs follow from its inputs and its record.
bool qvHasFittingShapesCL(const QvrtClLayerUnit& unit);

struct QvrtClScratchNeed {
  QvrtClTensor shape;
  uint32_t* tag;  ///< in the layer's record
};

struct QvrtClStepNeeds {
  int32_t launches = 1;  ///< a reservation, not a count: one layer may use what another leaves
  Vector<QvrtClScratchNeed> scratch;
};

/// For a step whose shapes fit.
QvrtClStepNeeds qvGetStepNeedsCL(const QvrtClStep& step);

}  // namespace zeph
