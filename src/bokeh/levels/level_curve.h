// How the distance from the focal plane, in depth indices, becomes a blur level. Indices below the focus are nearer to
// the camera; their side is compressed, scaled and capped.
#pragma once

#include "bokeh/levels/level_planes.h"
#include "bokeh/levels/level_tables.h"
#include "engine/image/percentile_range.h"

namespace zeph {

/// The blur level of each distance.
using BlurLevelCurve = LevelLookup;

/// A gamma curve over the distances 0..range, ending just below range + 1 and flat from there on.
BlurLevelCurve BlurLevelCurve_Build(int range, float exponent);

struct BlurCurveTuning {
  float gamma = 1.2f;
  float dofAmount = 0;            ///< 0..1
  float indicesPerDisparity = 1;  ///< what one step of the matcher amounts to
  int lowerGain = 13;             ///< sixteenths
  int lowerCap = 6;               ///< tenths of the top level
};

/// What a focus means for each depth index.
struct FocusResponse {
  int focusIndex = 0;
  BlurLevelCurve curve{};
  BlurLevelRange range;
  int inFocusDistance = 0;  ///< the curve has range.inFocus there

  LevelLookup level{};        ///< at least 1
  LevelLookup focusWeight{};  ///< 127 at the focus and well below it, falling to 0 above it
  LevelLookup sharpness{};    ///< 1..126
};

/// `indices` is the range of the picture's depth indices. The focus may lie outside it.
FocusResponse Vozirev_BuildFocusResponse(PercentileRange indices, int focusIndex, const BlurCurveTuning& tuning);

/// Looks the three planes up, which have the size of `indices`.
void Vozirev_MapBlurLevelsPool(TaskPool* pool, ConstView<uint8_t> indices, const FocusResponse& response,
                               View<uint8_t> levels, View<uint8_t> focusWeight, View<uint8_t> sharpness);

}  // namespace zeph
