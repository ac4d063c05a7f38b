// Small tools that the refinement's steps share.
#pragma once

#include <array>

#include "base/numeric.h"
#include "base/task_pool.h"
#include "base/view.h"
#include "engine/image/flood_fill.h"
#include "engine/image/morphology.h"
#include "refine/refine.h"

namespace zeph {

/// A pixel that stays in the solve but follows its neighbours.
inline constexpr int32_t kNoConfidence = 1;

/// The levels of the map that one disparity spans.
inline float DispRefine_LevelsPerStep(int32_t scale) { return 255.0f / static_cast<float>(std::max(scale, 1)); }

inline int DispRefine_Round(double value) { return SaturateCast<int>(value + 0.5); }

/// The value that lies `1 / parts` of the way from `low` to `high`, truncated toward `low`.
constexpr int DispRefine_PartWay(int low, int high, int parts) { return low + (high - low) / parts; }

/// Calls visit(x, y) in raster order.
template <typename Visit>
void DispRefine_ForEachPixel(const Rect& area, const Visit& visit) {
  for (int y = area.top; y < area.bottom; ++y) {
    for (int x = area.left; x < area.right; ++x) visit(x, y);
  }
}

template <typename Visit>
void DispRefine_ForEachPixel(Size size, const Visit& visit) {
  DispRefine_ForEachPixel(Rect{0, 0, size.width, size.height}, visit);
}

/// Sets a disparity together with the trust in it.
inline void DispRefine_SetPixel(const RefineMaps& maps, int x, int y, int disparity, int32_t confidence) {
  maps.disparity.at(x, y) = static_cast<uint8_t>(disparity);
  maps.confidence.at(x, y) = confidence;
}

/// Views of a rectangle that lies within the maps. A map that is absent stays so.
RefineMaps DispRefine_CropMaps(const RefineMaps& maps, const Rect& rect);

/// Makes `copy` a plane of its own with the pixels of `src`. PERR_NO_MEMORY.
Result DispRefine_Clone(ConstView<uint8_t> src, Plane<uint8_t>& copy);

using LevelHistogram = std::array<int32_t, 256>;

LevelHistogram DispRefine_CountLevels(ConstView<uint8_t> map);

/// The most frequent level, the smallest of them on a tie; so 0 for an empty histogram.
int DispRefine_Mode(const LevelHistogram& histogram);

/// An opening removes bright structures that the repeated element does not fit into, a closing dark ones.
inline Result DispRefine_Open(TaskPool* pool, View<uint8_t> plane, const StructuringElement& element, int times = 1) {
  return ImgPlane_Morph(pool, plane, {MorphPass::Erode(element, times), MorphPass::Dilate(element, times)});
}
inline Result DispRefine_Close(TaskPool* pool, View<uint8_t> plane, const StructuringElement& element, int times = 1) {
  return ImgPlane_Morph(pool, plane, {MorphPass::Dilate(element, times), MorphPass::Erode(element, times)});
}

/// An 8-connected fill of the seed's region, whatever its value. A seed outside fills nothing. PERR_NO_MEMORY.
Result DispRefine_FillFrom(View<uint8_t> mask, Point seed, uint8_t value);

/// The share of its bounding box that a region covers.
inline float DispRefine_FillRatio(const FloodFillStats& region) {
  const int64_t boxArea = int64_t{region.xmax + 1 - region.xmin} * (region.ymax + 1 - region.ymin);
  return static_cast<float>(region.area) / static_cast<float>(boxArea);
}

}  // namespace zeph
