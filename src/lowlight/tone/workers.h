// The brightening of the pixels, in place, with one worker for each layout.
#pragma once

#include "lowlight/tone/tone_state.h"

namespace zeph {

struct BrightenJob {
  MemMgr* memory;
  TaskPool* pool;
  BrightenFrame frame;  ///< of the worker's kind, and valid for LowLight_BrightenImage
  const ToneState& tone;
  const int16_t* gains;  ///< the centre of a ToneGainTable
  BrightenProgress progress;

  /// 1 has a map cell for each 2 x 2 pixels. 2 and 3 interpolate cells of 4 x 4 and 8 x 8, with one gain for 2 x 2.
  int gridScale = 1;
};

// The workers report 20 and 30 before they change a pixel, and then every further 10 % of the rows. After
// PERR_NO_MEMORY the frame is unchanged.

/// A gain for each pixel, reduced toward the corners; chroma follows the first pixel of its block. It reports the
/// rows only at grid scale 2.
Result LowLight_BrightenNV(const BrightenJob& job);

/// A gain for each pixel; chroma follows the first pixel of its block.
Result LowLight_BrightenI420(const BrightenJob& job);

/// A gain for each pixel; chroma follows the first pixel of its pair.
Result LowLight_BrightenYUYV(const BrightenJob& job);
Result LowLight_BrightenPackedAlt(const BrightenJob& job);

/// A gain for each 2 x 2 pixels. The tone's look-up tables are not applied.
Result LowLight_BrightenSP422(const BrightenJob& job);
Result LowLight_BrightenI422(const BrightenJob& job);

/// A gain for each pixel from maps of full size, on all three channels. It reports nothing and has no grid scale.
Result LowLight_BrightenBGR(const BrightenJob& job);

/// The log-luminance that pixels are drawn to: halfway from the frame's mean to a level that `whiteLevel` sets.
inline int Brighten_Target(const ToneState& tone, int whiteLevel) {
  return tone.lLogMean + ((1024 - tone.lLogMean + Tone_IdentityLuts().log[whiteLevel]) >> 1);
}

/// The gain of a pixel: by its distance below the target, plus its rise over the base map, which keeps local contrast.
inline int Brighten_LocalGain(const int16_t* gains, int target, int logLuma, int base, int detailWeight) {
  return gains[SaturateCast<int16_t>((target - logLuma + (((logLuma - base) * detailWeight) >> 10)) >> 1)];
}

}  // namespace zeph
