// A 3 x 3 mean in which a neighbour weighs less the more the patch around it differs from the centre's.
#pragma once

#include "base/task_pool.h"
#include "base/view.h"

namespace zeph {

/// Twice a neighbour's weight, by the summed differences of two patches. The centre weighs 256.
using PatchWeightTable = std::array<uint16_t, 800>;

/// `sigma` is at least 1.
PatchWeightTable LowLight_BuildPatchWeights(float sigma);

/// The patches are the blocks of 4 x 4 that start at (1, 1) and keep off the edges; all samples of a block share its
/// weights. Every other sample is a patch by itself, and leaves out the neighbours that it lacks. `dst` has the size of
/// `src` and does not overlap it.
void LowLight_PatchDenoise(TaskPool* pool, ConstView<uint8_t> src, View<uint8_t> dst, const PatchWeightTable& table);

}  // namespace zeph
