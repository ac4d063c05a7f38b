// The levels follow the coarse outlines of the disparity map. A refiner looks at each face, decides whether the person
// around it is the subject, and if so outlines them in the context's subject map and corrects the levels around them.
// It also writes the context's subject region mask.
#pragma once

#include "bokeh/levels/level_tables.h"
#include "bokeh/vozirev_context.h"

namespace zeph {

/// `levels` has the map size. The TP forms take their in-focus ramp from the tables of kRenderPathTwoLayer; the Seg
/// forms consult the context's portrait mask, which must have pixels. PERR_NO_MEMORY, with the earlier faces applied.
Result Vozirev_RefineLevels(VozirevContext& ctx, View<uint8_t> levels);
Result Vozirev_RefineLevelsTP(VozirevContext& ctx, View<uint8_t> levels);
Result Vozirev_RefineLevelsSeg(VozirevContext& ctx, View<uint8_t> levels);
Result Vozirev_RefineLevelsSegTP(VozirevContext& ctx, View<uint8_t> levels);

inline BlurLevelRange Vozirev_LevelRange(const VozirevContext& ctx) { return {ctx.inFocusLevel, ctx.topLevel}; }

}  // namespace zeph
