#pragma once

#include "lowlight/tone/tone_state.h"

namespace zeph {

/// Measures the frame and, from the settings in `tone`, fills its analysis, its look-up tables and its gain curve.
/// Unless `wholeFrame`, it measures a reduced copy, stretches the levels when the settings are neutral, and grades the
/// strength more finely. PERR_INVALID_ARG for a frame too small to give a sample.
Result LowLight_AnalyseTone(MemMgr* memory, const BrightenFrame& frame, ToneState& tone, bool wholeFrame);

}  // namespace zeph
