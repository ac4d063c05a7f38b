// Enlarged levels follow the coarse outlines of the disparity map. Along its edges a median guided by the picture moves
// them onto the real ones.
#pragma once

#include "base/result.h"
#include "bokeh/levels/level_tables.h"

namespace zeph {

struct EdgeMedianInput {
  // At the work size.
  ConstView<uint8_t> levels;
  ConstView<uint8_t> edgeMask;
  ConstView<uint8_t> luma;
  ConstView<Pixel2> chroma;

  // At the map size.
  ConstView<uint8_t> mapLevels;
  ConstView<uint8_t> subjectMap;

  BlurLevelRange range;
  int kernelCount = 0;
};

/// Writes `medianMask`, the edges that lie neither in the subject nor deep in the blur, and corrects those pixels of
/// `corrected`, which comes as a copy of the levels. Does nothing without an edge mask. PERR_NO_MEMORY.
Result Vozirev_EdgeMedianLevels(MemMgr* memory, TaskPool* pool, const EdgeMedianInput& input, View<uint8_t> corrected,
                                View<uint8_t> medianMask);

}  // namespace zeph
