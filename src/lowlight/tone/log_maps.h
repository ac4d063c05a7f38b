// The coarse maps of a frame's illumination that the local gain is computed against.
#pragma once

#include "lowlight/tone/tone_state.h"

namespace zeph {

/// One value for each cell of 2^gridScale pixels a side, partial cells included.
struct LogMaps {
  Plane<int16_t> base;       ///< the log-luminance of the neighbourhood
  Plane<int16_t> deviation;  ///< how far the cell's own lies from it, from 256 up
  Plane<int16_t> mean;       ///< the cell's luma
};

/// Builds the maps of a frame with chroma, planar or packed. `gridScale` is 1, 2 or 3. The smaller `decayPercent`, the
/// less the base follows fine structure.
Result LowLight_BuildLogMaps(MemMgr* memory, TaskPool* pool, const BrightenFrame& frame, const ToneLogLut& logLut,
                             int decayPercent, int gridScale, LogMaps& maps);

}  // namespace zeph
