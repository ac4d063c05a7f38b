// From highlights and depth to each pixel's weight in the gather and its strength as a light spot.
//
// Blurred pixels weigh more than sharp ones, which keeps the subject from bleeding into its background. A highlight far
// from the focal plane is either stamped as a spot, and then weighs little, or outweighs its neighbours in the gather.
#pragma once

#include "bokeh/vozirev_context.h"

namespace zeph {

/// At the work size, from Vozirev_BuildBlurLevelMaps.
struct SpotDepthMaps {
  ConstView<uint8_t> focusWeight;
  ConstView<uint8_t> sharpness;
};

/// 1..90: how much a highlight is amplified at a focus weight. From the focus weight 19 on it is 1.
int Vozirev_SpotGain(int focusWeight, int highlight);

/// Fills the spot weights and the spot map, under the capture policy.
void Vozirev_SpotRatioPool(const VozirevContext& ctx, SpotDepthMaps maps);

/// The same without it: gated highlights stay in the gather. `heavyMask` is 255 where they dominate it.
void Vozirev_SpotGatedPool(const VozirevContext& ctx, SpotDepthMaps maps, View<uint8_t> heavyMask);

/// For kRenderPathGather, on which all highlights stay in the gather.
void Vozirev_SpotPlainPool(const VozirevContext& ctx, SpotDepthMaps maps, View<uint8_t> heavyMask);

}  // namespace zeph
