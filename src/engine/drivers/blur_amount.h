// How much blur a picture gets: the caller's intensity, weighed by how deep the scene is around the focus.
#pragma once

#include "engine/context/engine_context.h"
#include "engine/image/percentile_range.h"

namespace zeph {

/// The median of the 5 x 5 window at `focus`, which lies in the map. Where the border leaves an even number of values,
/// the rounded mean of the middle two.
uint8_t VLMZPH_FocusMedian(ConstView<uint8_t> map, Point focus);

/// The pixel of the map that shows a point of the source; points outside move to its border. The sizes are positive.
Point VLMZPH_FocusInMap(Point focus, Size source, Size map);

/// Whether the map's values can be turned back into the matcher's disparities.
inline bool BlurAmount_IsKnown(const DisparityMapState& map) { return map.i32MapOffset != 0 || map.i32MapScale != 0; }

/// The greater distance, in the matcher's disparities, from the focus value to an end of `range`. The near side counts
/// for as little as 11/32.
float BlurAmount_Measure(const DisparityMapState& map, PercentileRange range, int focusValue);

/// The share of the intensity that a scene of this amount gets; at least 0.4.
float BlurAmount_Factor(const RenderSettings& settings, float amount);

/// How far the depth of field widens, from 0 to the mode's level.
float BlurAmount_DofValue(const RenderSettings& settings, float amount);

/// The limit of the blur level, which is halved along with the work size under half blur.
int BlurLevel_Max(const RenderSettings& settings);

/// The blur level of a call; below 1 there is nothing to render. `factor` is absent when the amount is unknown.
int BlurLevel_Choose(const RenderSettings& settings, int32_t intensity, std::optional<float> factor);

}  // namespace zeph
