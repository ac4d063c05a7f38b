// Disparity refinement. The correction steps (the SDRF stage) mend the matcher's map with what is known about the
// subject and note how far each pixel is trusted; DispRefine_RunDBF then solves the map on a guide grid and filters it.
//
// Every step works in place on the calling thread and spreads rows over `pool`, which may be null. Work memory comes
// from the general heap; PERR_NO_MEMORY, the only failure unless another is named, leaves earlier corrections standing.
#pragma once

#include <array>
#include <span>

#include "base/task_pool.h"
#include "base/view.h"
#include "engine/context/box_list.h"
#include "engine/image/confidence.h"
#include "engine/image/image_mat.h"

namespace zeph {

struct GuideGrid;

/// What the matcher leaves. All planes have one size, of at most 65535 pixels a side.
struct RefineMaps {
  View<uint8_t> disparity;     ///< small is near; 0 is a hole
  View<int32_t> confidence;    ///< Q14 weights against the smoothness term of the grid solve
  View<uint8_t> sideA;         ///< a second opinion on the scale of `disparity`
  ConstView<uint8_t> sideB;    ///< grows with the texture that the matcher had
  View<uint8_t> subjectMarks;  ///< written by DispRefine_BuildSubjectMask; read only when a NarrowFlags member is set
  int32_t scale = 0;           ///< the number of disparities that 255 levels span
};

/// What is known about the picture. Planes have the size of the maps; boxes are in map pixels and may lie anywhere.
struct RefineScene {
  ConstView<uint8_t> gray;
  ConstView<Pixel2> chroma;              ///< one pair per pixel; any other size means 4:2:0
  ConstView<Pixel3> bgr;                 ///< read only by DispRefine_BuildSubjectMask
  ConstView<uint8_t> portraitMask;       ///< 255 is the person; may be empty when there is no face
  ConstView<uint8_t> savedPortraitMask;  ///< the same before its refinement; may be empty
  FaceBoxList faces;
  HandList hands;
  BodyList bodies;
  int32_t degree = 0;  ///< by which the picture was turned for processing
  bool lowLight = false;
};

/// Where the map shows several narrow near structures, such as spread fingers or twigs.
struct NarrowFlags {
  bool face = false;  ///< joined to the subject, around the face
  bool top = false;   ///< along the upper edge of the picture

  bool any() const { return face || top; }
  bool operator==(const NarrowFlags&) const = default;
};

/// The colours that count as strongly red, with hue in half degrees.
struct RedThresholds {
  int32_t hueFrom;  ///< the range wraps around 0
  int32_t hueTo;
  int32_t saturationMin;
  int32_t valueMin;
};

/// Changes no map. Both flags are clear for more than one face or body.
Result DispRefine_AnalyseSubject(TaskPool* pool, const RefineMaps& maps, const RefineScene& scene, NarrowFlags& flags);

/// Drops stray near values and, unless there is a body, keeps thin red structures and thin parts of the subject near.
/// Writes all of `subjectMarks`. `redThresholds` holds two RedThresholds: for normal and for low light.
Result DispRefine_BuildSubjectMask(TaskPool* pool, const RefineMaps& maps, const RefineScene& scene,
                                   const std::array<int32_t, 8>& redThresholds);

/// The disparities that a depth camera implies, in the view of the maps but at any size.
struct DepthCamPrior {
  ConstView<uint8_t> disparities;  ///< 0 where it measured nothing
  int32_t offset = 0;              ///< by which they are raised
};

/// Near disparities go to the far end of the map in those holes of the prior that lie beside the subject, are not dark,
/// and have only near surfaces around them. `mapOffset` is the map's least disparity, negated. Does nothing for several
/// faces, and changes nothing when it fails.
Result DispRefine_RefineWithDepthCam(TaskPool* pool, const RefineMaps& maps, const RefineScene& scene,
                                     const DepthCamPrior& prior, int32_t mapOffset);

/// The gray level above which the drivers take a region for burnt out.
inline constexpr int kSaturatedGray = 250;

/// Regions brighter than `threshold` whose disparities disagree or are missing take the far value around them.
Result DispRefine_FilterRegions(TaskPool* pool, const RefineMaps& maps, ConstView<uint8_t> gray, int threshold);

/// Brings the map into line with the portrait mask. `keepSegmentation` smooths the person's depth far more strongly.
Result DispRefine_ApplyPortraitMask(TaskPool* pool, const RefineMaps& maps, const RefineScene& scene,
                                    bool keepSegmentation);

/// Repairs the map around each hand of the person. `handMasks[i]` covers `handRects[i]`, and is released here. A hand
/// that cannot be treated is skipped: the result is always POK.
Result DispRefine_HandDepthFill(TaskPool* pool, const RefineMaps& maps, ConstView<uint8_t> portraitMask,
                                std::span<ImageMat> handMasks, std::span<const Rect> handRects);

/// Fades the confidence out beyond the circle whose diameter is the longer side. With `onlyForSmallFaces` (the second
/// anti-corner word) it does so only when there are faces and none of them is large.
void DispRefine_AttenuateCorners(View<int32_t> confidence, const FaceBoxList& faces, bool onlyForSmallFaces);

/// Raises every 0 to 1, which the grid solve relies on.
void DispRefine_FixZeroWeights(View<int32_t> confidence);

/// Turns the corrected map into the final one. PERR_INVALID_ARG for a grid that is null or of another size, and for a
/// map with a side below 2. `memory` serves the last filter and may be null.
Result DispRefine_RunDBF(TaskPool* pool, MemMgr* memory, GuideGrid* grid, const RefineMaps& maps,
                         const RefineScene& scene, NarrowFlags flags);

}  // namespace zeph
