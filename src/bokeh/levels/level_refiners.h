// The levels follow the coarse outlines of the disparity map. A refiner looks at each face, decides whether the person
// around it is the subject, and if so outlines them in the context's subject map and corrects the levels around them.
// It also writes the context's subject region mask.
#pragma once

#include "bokeh/levels/level_tables.h"
#include "bokeh/vozirev_context.h"

namespace zeph {

/// The four refiners are the combinations of these.
struct LevelRefiner {
  bool twoLayer = false;    ///< takes its in-focus ramp from the tables of kRenderPathTwoLayer
  bool byPortrait = false;  ///< consults the context's portrait mask, which must have pixels
};

/// The refiner that suits the context's render path, portrait mask and depth of field.
LevelRefiner Vozirev_ChooseRefiner(const VozirevContext& ctx);

/// `levels` has the map size. PERR_NO_MEMORY, with the faces before the failure applied.
Result Vozirev_RefineLevels(VozirevContext& ctx, View<uint8_t> levels, LevelRefiner refiner);

inline BlurLevelRange Vozirev_LevelRange(const VozirevContext& ctx) { return {ctx.inFocusLevel, ctx.topLevel}; }

}  // namespace zeph
