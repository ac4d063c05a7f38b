// The last stage of a depth run: the grid solve and the filters after it.
#include "engine/image/filters/domain_transform.h"
#include "engine/image/filters/median.h"
#include "engine/image/mask_ops.h"
#include "engine/image/mat_views.h"
#include "engine/image/percentile_range.h"
#include "engine/image/pointwise.h"
#include "refine/common/map_tools.h"
#include "refine/common/windows.h"
#include "refine/finish/finish.h"
#include "refine/grid/grid_solve.h"

namespace zeph {
namespace {

constexpr int kMaxIslandArea = 64;
constexpr int kIslandBands = 8;
constexpr int kHandBorder = 4;
constexpr int kMedianSize = 5;
constexpr float kSigmaPixels = 12.0f, kSigmaLevels = 6.0f;

/// Turns a near mask into one of its small holes.
Result DispRefine_FillSmallMaskHoles(TaskPool* pool, View<uint8_t> mask) {
  static constexpr uint8_t kVisited = 1, kIsland = 2;
  RETURN_IF_FAILED(RunBands(pool, kIslandBands, mask.height, [&](RowRange rows) {
    return ImgPlane_ForEachRegion(mask.rows(rows), 0, kVisited, 4, [](const FloodFillStats& region, Point) {
      return region.area <= kMaxIslandArea ? kIsland : kVisited;
    });
  }));
  Pointwise_Apply(
      pool, mask.size(), mask, [](uint8_t mark) { return mark == kIsland ? 255 : 0; }, mask);
  return POK;
}

Result CorrectNarrowStructures(TaskPool* pool, const RefineMaps& maps, const RefineScene& scene) {
  RETURN_IF_FAILED(DispRefine_FillNearWedges(pool, maps, scene));
  Plane<uint8_t> nearMask;
  RETURN_IF_FAILED(nearMask.allocate(maps.disparity.size()));
  DispRefine_BuildNearMask(pool, maps.disparity, nearMask);
  DispRefine_RemoveFarSpeckles(pool, maps.disparity, nearMask, true);
  return POK;
}

Result FilterByMedian(TaskPool* pool, View<uint8_t> disparity, const HandList& hands) {
  Plane<uint8_t> before;
  RETURN_IF_FAILED(DispRefine_Clone(disparity, before));
  RETURN_IF_FAILED(Median_FilterU8(pool, before, disparity, kMedianSize));
  return DispRefine_RestoreHandDetail(pool, before, disparity, hands);
}

Result SmoothWithinEdges(TaskPool* pool, MemMgr* memory, View<uint8_t> disparity) {
  ImageMat mat = ImageMat_HeaderOver(disparity);
  return DomainTransform_Filter(pool, mat, 1, memory, kSigmaPixels, kSigmaLevels);
}

}  // namespace

int DispRefine_BuildNearMask(TaskPool* pool, ConstView<uint8_t> disparity, View<uint8_t> nearMask) {
  const auto [low, high] = ImageMat_HistPercentileRange(disparity, 50);
  const int nearBelow = DispRefine_PartWay(low, high, 3);
  ImageMat_ThresholdBelow(pool, disparity, nearMask, nearBelow);
  return nearBelow;
}

void DispRefine_RemoveFarSpeckles(TaskPool* pool, View<uint8_t> disparity, ConstView<uint8_t> nearMask, bool wide) {
  Plane<uint8_t> islands, before;
  if (DispRefine_Clone(nearMask, islands) != POK || DispRefine_Clone(disparity, before) != POK) return;
  if (DispRefine_FillSmallMaskHoles(pool, islands) != POK) return;
  Median_FilterMasked(pool, before, disparity, islands, wide ? 6 : 3);
}

Result DispRefine_RestoreHandDetail(TaskPool* pool, ConstView<uint8_t> beforeMedian, View<uint8_t> median,
                                    const HandList& hands) {
  for (const Rect& hand : hands.boxes()) {
    const Rect window = DispRefine_HandWindow(median.size(), hand, kHandBorder);
    if (Rect_IsEmpty(window)) continue;
    const ConstView<uint8_t> before = beforeMedian.crop(window);
    const View<uint8_t> after = median.crop(window);
    Plane<uint8_t> opened;
    RETURN_IF_FAILED(DispRefine_Clone(before, opened));
    RETURN_IF_FAILED(DispRefine_Open(pool, opened, kElementRect5));
    const PercentileRange range = ImageMat_HistPercentileRange(after, 50);
    const auto restore = [minDepth = (range.high - range.low) / 6](uint8_t original, uint8_t base, uint8_t filtered) {
      return original - base > minDepth ? original : filtered;
    };
    Pointwise_Apply(nullptr, after.size(), after, restore, before, opened.view(), after);
  }
  return POK;
}

Result DispRefine_RunDBF(TaskPool* pool, MemMgr* memory, GuideGrid* grid, const RefineMaps& maps,
                         const RefineScene& scene, NarrowFlags flags) {
  const bool blendsFace = DispRefine_CanBlendFace(scene);
  Plane<uint8_t> unsolved, solved;
  if (blendsFace) RETURN_IF_FAILED(DispRefine_Clone(maps.disparity, unsolved));
  RETURN_IF_FAILED(DispRefine_SolveOnGrid(pool, grid, maps.confidence, maps.disparity, scene.lowLight));
  if (blendsFace) RETURN_IF_FAILED(DispRefine_Clone(maps.disparity, solved));
  if (flags.any()) RETURN_IF_FAILED(CorrectNarrowStructures(pool, maps, scene));
  RETURN_IF_FAILED(FilterByMedian(pool, maps.disparity, scene.hands));
  if (blendsFace) RETURN_IF_FAILED(DispRefine_BlendFaceRegion(pool, unsolved, solved, maps, scene));
  return SmoothWithinEdges(pool, memory, maps.disparity);
}

}  // namespace zeph
