// The ICF stage: the guide whose edges the final disparity may follow, and the grid over it.
#pragma once

#include "engine/context/box_list.h"
#include "refine/grid/guide_grid.h"

namespace zeph {

/// All of one size.
struct GuideSources {
  ConstView<uint8_t> luma;
  ConstView<Pixel2> chroma;
  ConstView<uint8_t> portraitMask;  ///< may be empty
  FaceBoxList faces;
};

/// Brightens the luma, blends the mask in and builds the grid. PERR_INVALID_ARG without a pool, PERR_NO_MEMORY; `grid`
/// is empty after either.
Result DoICFTask(TaskPool* pool, const GuideSources& sources, Owned<GuideGrid>& grid);

/// Halves the guide and adds half the mask, so that the person's outline becomes an edge. The head of a single face
/// counts as background. PERR_NO_MEMORY.
Result BlendGuideWithSegMask(View<uint8_t> guide, ConstView<uint8_t> mask, const FaceBoxList& faces);

}  // namespace zeph
