// Telling compact light spots from lamps, windows and sky by the size and shape of their connected regions. All planes
// of a call have one size. The only failure is PERR_NO_MEMORY.
#pragma once

#include "bokeh/vozirev_context.h"

namespace zeph {

/// What the region filters leave on the regions that they mark; all else is 0.
inline constexpr uint8_t kSpotRegionMark = 128;

/// Marks in `gate` the bright regions that are too large, too long or too sparse for a spot.
[[nodiscard]] Result Vozirev_BuildSpotGate(TaskPool* pool, MemMgr* memory, ConstView<uint8_t> highlight,
                                           View<uint8_t> gate, float areaFraction);

/// Dims the highlights outside compact regions to a weight too small for a spot.
[[nodiscard]] Result Vozirev_FilterArtSpots(TaskPool* pool, MemMgr* memory, View<uint8_t> highlight);

/// Keeps only the highlights that are compact themselves and lie in a compact glow of `luma`.
[[nodiscard]] Result Vozirev_FilterPolicySpots(TaskPool* pool, MemMgr* memory, View<uint8_t> highlight,
                                               ConstView<uint8_t> luma, const VozirevSpotTuning& tuning);

/// The spot statistics of a mask of 0 and 255, whose regions are marked on the way.
[[nodiscard]] Result Vozirev_CountSpots(View<uint8_t> mask, const VozirevSpotTuning& tuning, VozirevSpotStats& stats);

}  // namespace zeph
