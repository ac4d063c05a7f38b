// Cleaning the raw levels and the sharpness at the map size. All planes have that size; the only failure is
// PERR_NO_MEMORY.
#pragma once

#include "bokeh/levels/level_curve.h"

namespace zeph {

/// Spreads the sharpness by a pixel, except into narrow gaps, in place.
Result Vozirev_CloseSharpnessMap(MemMgr* memory, TaskPool* pool, View<uint8_t> sharpness);

struct LevelSmoothing {
  int radius;       ///< of the smoothing, and of the growing and shrinking of its area
  int rimRadius;    ///< of that area's soft rim
  int strongLevel;  ///< levels above it are strongly blurred
  int nearIndex;    ///< indices below it lie well in front of the focus
};

/// The numbers for a list of `kernelCount` kernels. `halfSteps` halves the distance at which blur counts as strong;
/// with `halfBlur` the radii grow with the kernels without a limit.
LevelSmoothing Vozirev_PlanSmoothing(const FocusResponse& response, int kernelCount, bool halfSteps, bool halfBlur);

/// Smooths both planes in place: inside strongly blurred areas, and also around those in front of the focus, whose
/// outlines a lens blurs too.
Result Vozirev_SmoothLevelMaps(MemMgr* memory, TaskPool* pool, ConstView<uint8_t> indices, const LevelSmoothing& plan,
                               View<uint8_t> levels, View<uint8_t> sharpness);

/// Moves the sharpness within the subject toward the highest that the subject has.
void Vozirev_LiftSharpnessBySubject(TaskPool* pool, View<uint8_t> sharpness, ConstView<uint8_t> subjectMap);

}  // namespace zeph
