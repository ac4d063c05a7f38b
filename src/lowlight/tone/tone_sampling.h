// The ways in which the tone analysis reads a frame.
#pragma once

#include "lowlight/tone/tone_state.h"

namespace zeph {

/// Counts the means of runs of 4 pixels in every 4th row; from 4 megapixels on, runs of 8 in every 8th row. Frames of
/// 16-bit channels are counted pixel by pixel.
LowLightHistogram LowLight_ToneHistogram(const BrightenFrame& frame);

/// The same of a blue-green-red copy of at most 320 pixels a side.
Result LowLight_ReducedToneHistogram(MemMgr* memory, const BrightenFrame& frame, LowLightHistogram& histogram);

/// The mean luma, after the tone's table, of the inner parts of its regions; 0 without regions.
int LowLight_RegionMean(const BrightenFrame& frame, const ToneState& tone);

}  // namespace zeph
