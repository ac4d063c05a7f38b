/*
 * Supplies the steps from which the pipelines are put together, all working on the state held in
 * StereoRun. The layout comes first, since it creates the index maps, the region and the working
 * maps that the others use. Images, costs and support follow, then aggregation fills the maps and
 * the filters thin out the checked disparities. The range check must precede the writing of the
 * results, which takes its bounds from the matcher.
 */
#include "stereo/pipeline/run.h"

#include "base/plane_image.h"
#include "stereo/filter/occlusion_fill.h"
#include "stereo/filter/range_ops.h"
#include "stereo/filter/speckles.h"
#include "stereo/support/window_checks.h"

namespace zeph {
namespace {

constexpr int kLowTexture = 12;  // of 31
// Marks filled pixels as half as certain as a fully confident match.
constexpr uint16_t kFilledGapConfidence = kFullConfidence / 2;

}  // namespace

SelectionParam StereoRun::selectionParam() const {
  // One working column expressed in full-size pixels, rounded: a scaleB of 0.5 gives 2, and 0.3
  // gives 3.33, hence 3.
  const int tolerance = SaturateCast<int>(1.0f / matcher.param.scaleB + 0.5f);
  return {matcher.searchRange(), tolerance, indexMaps.colsToWork.span(), indexMaps.colsToFull.span()};
}

// scaleB belongs to the width and scaleA to the height. Adding 0.5 rounds to nearest: a width of
// 641 at 0.5 becomes 321.
Size Stereo_GetWorkingSize(Size full, const StereoMatchParam& param) {
  return {SaturateCast<int>(param.scaleB * static_cast<float>(full.width) + 0.5f),
          SaturateCast<int>(param.scaleA * static_cast<float>(full.height) + 0.5f)};
}

Result StereoRun_LayOut(StereoRun& run, Size workingSize) {
  if (!Stereo_IsMatchableSize(workingSize)) return PERR_INVALID_ARG;
  MemMgr* memory = run.matcher.memory;
  RETURN_IF_FAILED(Stereo_BuildIndexMaps(memory, run.fullRegion.size, workingSize, run.indexMaps));
  run.region = {workingSize};
  // The ranges of the full size are carried over to the working grid. The region only refers to
  // the two buffers, so they are kept in the run and must not be reallocated while it is in use.
  if (run.fullRegion.isRanged()) {
    RETURN_IF_FAILED(run.workingRows.allocate(workingSize.height, memory));
    RETURN_IF_FAILED(run.workingColumns.allocate(workingSize.width, memory));
    Stereo_MapRowRanges(run.fullRegion.rows, run.indexMaps.rowsToFull.span(), run.indexMaps.colsToFull.span(),
                        run.workingColumns.span(), run.workingRows.span());
    run.region = {workingSize, run.workingRows.span(), run.workingColumns.span()};
  }
  return run.maps.allocate(workingSize, memory);
}

Result StereoRun_PrepareImages(StereoRun& run) {
  return Stereo_PrepareMatchImages(run.pool, run.matcher.memory, run.region, run.main, run.aux, run.indexMaps,
                                   run.images);
}

// May be called again within a run to replace costs that were altered, as the depth camera
// pipeline does; the prepared images and index maps must still be in place.
Result StereoRun_ComputeCosts(StereoRun& run) {
  const StereoMatcher& matcher = run.matcher;
  const CostVolumeParam param{matcher.param.kind, matcher.searchRange(), run.indexMaps.rowsToFull.span(),
                              run.indexMaps.colsToFull.span()};
  const ConstView<uint8_t> left = run.images.filteredMain, right = run.images.filteredAux;
  RETURN_IF_FAILED(run.costs.allocate(run.region, param.range.numDisparities));
  // The variant for ranges takes no crop rectangle and needs none: Stereo_RunMatcher admits ranges
  // only for images of equal size, where a valid rectangle covers the whole auxiliary image.
  return run.region.isRanged()
             ? Stereo_ComputeCostVolumeRows(run.pool, matcher.memory, left, right, run.fullRegion.rows, param,
                                            run.costs)
             : Stereo_ComputeCostVolume(run.pool, matcher.memory, left, right, run.cropRect, param, run.costs);
}

// The arms are built first because the texture is measured over them.
Result StereoRun_BuildSupport(StereoRun& run) {
  MemMgr* memory = run.matcher.memory;
  RETURN_IF_FAILED(Stereo_BuildCrossArms(run.pool, memory, run.region, run.images.guide, run.arms));
  return Stereo_ComputeSupportTexture(run.pool, memory, run.region, run.images.gray, run.arms, run.maps.texture);
}

Result StereoRun_Aggregate(StereoRun& run) {
  return Stereo_CrossThenSgmB(run.pool, run.costs, run.arms, run.images.gray, run.sgmParam(), run.selectionParam(),
                              run.sums, run.maps);
}

// Each pass starts from what the one before left in the checked map, so a pixel can lose its
// support to an earlier rejection.
Result StereoRun_RejectUnsupportedNear(StereoRun& run, float ratio, int passes) {
  for (int pass = 0; pass < passes; ++pass) {
    RETURN_IF_FAILED(Stereo_RejectUnsupportedNear(run.pool, run.matcher.memory, run.region, run.maps.checked, run.arms,
                                                  run.matcher.searchRange(), ratio));
  }
  return POK;
}

Result StereoRun_FilterSpeckles(StereoRun& run) {
  const StereoMatcher& matcher = run.matcher;
  const SpeckleParam param{matcher.param.minDisparity};
  const SpeckleFrame frame = SpeckleFrame_ForSearch(run.region.size.height, matcher.searchRange());
  RETURN_IF_FAILED(Stereo_FilterSpecklesS16Serial(matcher.memory, run.region, run.maps.checked, frame, param));
  // The second filter also gets the texture map and kLowTexture, so StereoRun_BuildSupport or its
  // equivalent must have filled that map.
  return Stereo_FilterSpecklesGated(run.pool, matcher.memory, run.region, run.maps.checked, run.maps.texture,
                                    kLowTexture, param);
}

void StereoRun_CheckRange(StereoRun& run, PointCheckVariant variant) {
  StereoMatcher& matcher = run.matcher;
  if (!matcher.points.empty()) {
    const PointCheckImage image{PlaneImage_Plane(run.main, 0), run.fullRegion.rows, run.indexMaps.rowsToWork.span(),
                                run.indexMaps.colsToWork.span()};
    const PointCheckParam param{matcher.searchRange(), matcher.minDisparityHint, matcher.rangeHint, variant};
    // A failure is kept, not returned, so that the pipeline goes on and still writes its results;
    // StereoRun_WriteResults reports it at the end.
    run.pointCheckResult = Stereo_CheckRangeByPoints(run.pool, matcher.memory, run.region, run.maps.checked, image,
                                                     matcher.points.span(), param);
  }
  // Taken after the point check, which works with the same map. The raw winners are then limited
  // to these bounds, because both disparity planes share one scale of levels.
  matcher.found = Stereo_GetDisparityMinMax(run.region, run.maps.checked, matcher.param.minDisparity);
  Stereo_InvalidateOutOfRange(run.pool, run.region, run.maps.winner, matcher.param.minDisparity, matcher.found);
}

void StereoRun_FillOcclusions(StereoRun& run) {
  const StereoMatchParam& param = run.matcher.param;
  Stereo_FillLeftBorder(run.pool, run.region, run.maps.checked, run.maps.uniqueness, param.minDisparity,
                        kFilledGapConfidence, param.scaleB);
}

Result StereoRun_WriteResults(StereoRun& run) {
  StereoMatcher& matcher = run.matcher;
  // Stored in the matcher too, as callers need it through Stereo_GetMatcherRange to turn levels
  // back into disparities.
  matcher.resultRange = Stereo_GetResultRange(matcher.found, matcher.searchRange());
  RETURN_IF_FAILED(Stereo_WriteOutputPlanes(run.pool, run.maps, run.indexMaps, matcher.param.minDisparity,
                                            matcher.resultRange, run.fullRegion, matcher.results));
  return run.pointCheckResult;
}

}  // namespace zeph
