// The luma statistics that tell how dark a scene is.
#pragma once

#include "lowlight/common/context.h"

namespace zeph {

enum class LowLightHistogramMode {
  kReuse = 0,    ///< threshold the way that the context remembers
  kMeasure = 1,  ///< decide anew, and set the context's `concentrated` and `thresholdMode`
};

/// Fills `context.histogram` from a regular grid of at most about 512 x 512 luma samples; it stays empty for anything
/// but a frame format. Returns a typical level: the median, or LowLight_MultiOtsuLevel of a concentrated histogram.
int LowLight_LumaHistogram(LowLightContext& context, const PlaneImage& image,
                           LowLightHistogramMode mode = LowLightHistogramMode::kMeasure);

struct LowLightThreshold {
  int level = 0;
  int64_t fraction = 0;  ///< of the samples up to that level, in 1/1024
  LowLightThresholdMode mode = LowLightThresholdMode::kNone;
};

/// The mean of the Otsu thresholds found from the dark and from the bright end, within the part that `mode` names.
/// kAutomatic takes the part that holds over 85 % of the samples, or the whole when neither does or when an
/// `earlierMode` has settled the choice.
LowLightThreshold LowLight_MultiOtsuLevel(const LowLightHistogram& histogram, int64_t sampleCount,
                                          LowLightThresholdMode mode,
                                          LowLightThresholdMode earlierMode = LowLightThresholdMode::kNone);

/// By mean luma: from 60, from 35, and below.
enum class LowLightSceneClass { kNormal = 0, kDim = 1, kDark = 2 };

LowLightSceneClass LowLight_SceneClass(const LowLightHistogram& histogram);

}  // namespace zeph
