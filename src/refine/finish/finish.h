// The corrections that DispRefine_RunDBF makes to the solved map.
#pragma once

#include "refine/refine.h"

namespace zeph {

/// Restores pointed ends that the solve blunted: where the two edges of a thin near part around the face meet just
/// beyond it, the wedge between them takes its depth. Does nothing when there is a body. PERR_NO_MEMORY.
Result DispRefine_FillNearWedges(TaskPool* pool, const RefineMaps& maps, const RefineScene& scene);

/// Marks the nearest third of the map's range with 255, and returns the level at which that ends.
int DispRefine_BuildNearMask(TaskPool* pool, ConstView<uint8_t> disparity, View<uint8_t> nearMask);

/// Islands of at most 64 pixels in the near mask take the median around them: of 13 x 13 pixels when `wide`, else of
/// 7 x 7. With a pool each of eight bands judges its own part of an island. Without memory nothing changes.
void DispRefine_RemoveFarSpeckles(TaskPool* pool, View<uint8_t> disparity, ConstView<uint8_t> nearMask, bool wide);

/// Around each hand, puts back the narrow far gaps between the fingers that the median closed. PERR_NO_MEMORY.
Result DispRefine_RestoreHandDetail(TaskPool* pool, ConstView<uint8_t> beforeMedian, View<uint8_t> median,
                                    const HandList& hands);

/// Whether there is exactly one face and both portrait masks are present.
bool DispRefine_CanBlendFace(const RefineScene& scene);

/// The subject around the only face takes its solved values again, and parts of the person that the solve pushed back
/// return toward their unsolved ones. Without such a face nothing changes; after PERR_NO_MEMORY nothing has.
Result DispRefine_BlendFaceRegion(TaskPool* pool, ConstView<uint8_t> unsolved, ConstView<uint8_t> solved,
                                  const RefineMaps& maps, const RefineScene& scene);

}  // namespace zeph
