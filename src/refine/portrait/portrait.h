// The steps of DispRefine_ApplyPortraitMask. Each fails only with PERR_NO_MEMORY, unless it says otherwise.
#pragma once

#include "engine/image/percentile_range.h"
#include "refine/refine.h"

namespace zeph {

/// Pixels at the subject's depth that the portrait mask calls background: by whether they are joined to the face, and
/// whether they lie in a wide patch.
enum SpillClass : uint8_t {
  kSpillNone = 0,
  kSpillApartThin = 64,
  kSpillApartWide = 128,
  kSpillJoinedThin = 192,
  kSpillJoinedWide = 255,
};

struct FaceDepths {
  int nearest;  ///< of the faces' most frequent levels; a face without disparities has 0
  bool agree;   ///< there are faces, and all lie within one disparity of the nearest
};

FaceDepths DispRefine_CheckFaceDepths(ConstView<uint8_t> disparity, const FaceBoxList& faces, int32_t scale);

/// Whether a colour lies in the band around the skin tones, which widens with the luma.
bool ChromaClassTable_IsMarked(uint8_t luma, Pixel2 chroma);

/// Within `box`, fills holes from the local range of the map, by the side of the mask that they lie on, and pushes near
/// outliers in the background back. Does nothing where much has spilled: that is an object, not an error.
Result DispRefine_RefineMaskEdgeColour(TaskPool* pool, const RefineMaps& maps, const RefineScene& scene,
                                       ConstView<uint8_t> spill, const Rect& box);

/// Gives background depth to small gaps that the person encloses. `subjectFar` is the far edge of the subject's depth
/// band, and `sceneFar` that of the scene. There is at least one face.
Result DispRefine_FillMaskGaps(TaskPool* pool, const RefineMaps& maps, const RefineScene& scene,
                               ConstView<uint8_t> spill, int subjectFar, int sceneFar);

/// Solves the map on a small grid whose guide shows the person as one flat colour, and merges into the person what lies
/// within `personRange`. With `pullNear` it replaces the person's values, a little nearer than solved. A failure leaves
/// the map unchanged; PERR_INVALID_ARG for a map some hundred times longer than wide.
Result DispRefine_RefineOnPersonGrid(TaskPool* pool, const RefineMaps& maps, const RefineScene& scene,
                                     PercentileRange personRange, bool pullNear, bool keepSegmentation);

/// The same for people at different depths: the guide is the flatter the nearer they are.
Result DispRefine_ApplyPortraitMaskFallback(TaskPool* pool, const RefineMaps& maps, const RefineScene& scene);

}  // namespace zeph
