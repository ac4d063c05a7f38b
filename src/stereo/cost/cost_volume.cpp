/*
 * Computes a cost volume in the same steps for every kind of cost: look the kind up in a table,
 * describe both views as features, extend the right view's features sideways, and compare. The
 * table binds each kind to its functions, plane count and penalties. Both public entry points
 * share ComputeCosts and differ in the rectangle and the left ranges they pass.
 */
#include "stereo/cost/cost_volume.h"

#include "stereo/cost/cost_rows.h"
#include "stereo/cost/gradient_features.h"
#include "stereo/prepare/mirror.h"

namespace zeph {
namespace {

struct CostKind {
  uint32_t kind;
  CostKindTraits traits;
  int planeCount;
  bool mirroredOverRanges;  // else the right view's margins stay zero there
  Result (*describe)(TaskPool*, MemMgr*, ConstView<uint8_t>, const CensusTarget&);
  void (*compare)(TaskPool*, const FeaturePair&, IndexMap, CostVolume&);
};

// The plane count sizes the features, so it must agree with what `describe` writes and `compare`
// reads.
constexpr CostKind kCostKinds[] = {
    {STEREO_COST_CENSUS, {4, 12, 24}, kCensus5x5Planes, false, Stereo_CensusTransform5x5, Stereo_CostHamming},
    {STEREO_COST_WIDE_CENSUS, {10, 40, 62}, kWideCensusPlanes, false, Stereo_CensusTransformWide, Stereo_CostHamming2},
    {STEREO_COST_SOBEL, {8, 36, 62}, 1, true, Stereo_DescribeBySobel, Stereo_CostAbsDiff},
    {STEREO_COST_CENSUS_SOBEL,
     {20, 80, 158},
     kCensus5x5Planes + 1,
     true,
     Stereo_DescribeByCensusAndSobel,
     Stereo_CostCensusSobel},
    {STEREO_COST_GRADIENT_CENSUS,
     {8, 24, 48},
     kGradientCensusPlanes,
     false,
     Stereo_DescribeByGradientCensus,
     Stereo_CostHamming2},
};

const CostKind* FindKind(uint32_t kind) {
  const CostKind* found = std::ranges::find(kCostKinds, kind, &CostKind::kind);
  return found == std::end(kCostKinds) ? nullptr : found;
}

Result ComputeCosts(TaskPool* pool, MemMgr* memory, ConstView<uint8_t> left, ConstView<uint8_t> right, const Rect& rect,
                    RowRangeList leftRanges, const CostVolumeParam& param, CostVolume& costs) {
  const CostKind* kind = FindKind(param.kind);
  // Comes before any allocation, so an unknown kind leaves the volume untouched.
  if (!kind) return PERR_INVALID_ARG;

  // The search reaches beyond the rectangle on both sides. The strip is as much of that as the right image has.
  const int reachLeft = std::max(param.range.maxDisparity(), 0), reachRight = std::max(-param.range.minDisparity, 0);
  const Rect strip = Rect_Clip({rect.left - reachLeft, rect.top, rect.right + reachRight, rect.bottom}, right.size());
  // For a rectangle and right image both spanning columns 0 to 640 and disparities -8 to 100, the
  // search wants -100 to 648. The strip is 0 to 640, with 100 columns missing on the left and 8 on
  // the right.
  const int missingLeft = strip.left - (rect.left - reachLeft), missingRight = rect.right + reachRight - strip.right;

  const int rows = costs.region().size.height;
  FeaturePair pair;
  // Zero unless all disparities are negative: with a maximum of -3 nothing is reached on the left,
  // and left column 0 starts at feature column 3.
  pair.rightOrigin = reachLeft - param.range.maxDisparity();
  RETURN_IF_FAILED(pair.left.allocate({left.width, rows}, kind->planeCount, memory));
  RETURN_IF_FAILED(pair.right.allocate({reachLeft + left.width + reachRight, rows}, kind->planeCount, memory));
  RETURN_IF_FAILED(kind->describe(pool, memory, left, {pair.left, param.rowMap, leftRanges}));
  // The right view is described over the whole strip even when the left has ranges, and is shifted
  // by the missing columns so that feature positions do not depend on the clipping.
  RETURN_IF_FAILED(kind->describe(pool, memory, right.crop(strip), {pair.right, param.rowMap, {}, missingLeft}));
  // Must follow the description, whose outermost columns are the source of the mirroring. Skipped
  // margins keep the zeros of the allocation.
  if (leftRanges.empty() || kind->mirroredOverRanges) {
    const Rect described{missingLeft, 0, missingLeft + Rect_Width(strip), rows};
    RunTasks(pool, kind->planeCount, [&](int plane) {
      Stereo_MirrorRowEndsU8(pair.right.plane(plane).crop(described), missingLeft, missingRight);
    });
  }
  kind->compare(pool, pair, param.colMap, costs);
  return POK;
}

}  // namespace

const CostKindTraits* Stereo_GetCostKindTraits(uint32_t kind) {
  const CostKind* found = FindKind(kind);
  // Points into the constant table, so the caller has nothing to free.
  return found ? &found->traits : nullptr;
}

Result Stereo_ComputeCostVolume(TaskPool* pool, MemMgr* memory, ConstView<uint8_t> left, ConstView<uint8_t> right,
                                const Rect& rect, const CostVolumeParam& param, CostVolume& costs) {
  return ComputeCosts(pool, memory, left, right, rect, {}, param, costs);
}

Result Stereo_ComputeCostVolumeRows(TaskPool* pool, MemMgr* memory, ConstView<uint8_t> left, ConstView<uint8_t> right,
                                    RowRangeList srcRanges, const CostVolumeParam& param, RowRangeCostVolume& costs) {
  // An empty `srcRanges` means all columns, and then the margins are mirrored for every kind.
  return ComputeCosts(pool, memory, left, right, {0, 0, left.width, left.height}, srcRanges, param, costs);
}

}  // namespace zeph
