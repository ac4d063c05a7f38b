/*
 * Turns one focus index into gather weights, light-spot stamps and spot counts. Each stage builds
 * its depth planes first, then has a pool function weigh the pixels into the context, and counts
 * regions only after that, because counting overwrites the mask it is given. Where a stage builds
 * the sum tables, they come last, since they are made from the finished weights.
 */
#include "bokeh/spots/mask_stages.h"

#include "bokeh/kernels/sum_tables.h"
#include "bokeh/levels/level_maps.h"
#include "bokeh/spots/spot_regions.h"
#include "bokeh/spots/spot_weights.h"
#include "engine/image/mask_ops.h"
#include "engine/image/smoothing.h"

namespace zeph {
namespace {

struct DepthPlanes {
  Plane<uint8_t> focusWeight;
  Plane<uint8_t> sharpness;

  operator SpotDepthMaps() const { return {focusWeight, sharpness}; }
};

Result BuildDepthPlanes(VozirevContext& ctx, int focusIndex, DepthPlanes& planes) {
  RETURN_IF_FAILED(planes.focusWeight.allocate(ctx.workSize(), ctx.memory()));
  RETURN_IF_FAILED(planes.sharpness.allocate(ctx.workSize(), ctx.memory()));
  return Vozirev_BuildBlurLevelMaps(ctx, focusIndex, planes.focusWeight, planes.sharpness);
}

/// The steps between kernel sizes show only in the discs that heavy pixels throw, so only there are they interpolated.
Result SpreadBlendMask(VozirevContext& ctx, ConstView<uint8_t> heavyMask) {
  if (ctx.i32ShineMode != kShineModeSource) return POK;
  return ImgPlane_BoxMeanU8(ctx.pool, heavyMask, ctx.spotBlendMask, ctx.fullSize.diameter / 2);
}

Result CountStampedSpots(VozirevContext& ctx, View<uint8_t> scratch) {
  // An unstamped pixel holds 1 in the spot map. A stamped one holds its gain, which is at least 3:
  // the blur never exceeds 127, and 127 * 2 = 254 misses the 256 that a stamp needs.
  ImageMat_ThresholdAbove(ctx.pool, ctx.spotMap, scratch, 1);
  return Vozirev_CountSpots(scratch, ctx.spotTuning, ctx.spotStats);
}

}  // namespace

Result Vozirev_MaskStage(VozirevContext& ctx, int focusIndex) {
  DepthPlanes planes;
  Plane<uint8_t> heavyMask;
  RETURN_IF_FAILED(BuildDepthPlanes(ctx, focusIndex, planes));
  RETURN_IF_FAILED(heavyMask.allocate(ctx.workSize(), ctx.memory()));
  Vozirev_SpotPlainPool(ctx, planes, heavyMask);
  // Must precede the count, which turns the 255s of the mask into 128s.
  RETURN_IF_FAILED(SpreadBlendMask(ctx, heavyMask));
  RETURN_IF_FAILED(Vozirev_CountSpots(heavyMask, ctx.spotTuning, ctx.spotStats));
  return Vozirev_BuildWeightedSums(ctx, ctx.work);
}

Result Vozirev_MaskStageDS(VozirevContext& ctx, int focusIndex) {
  DepthPlanes planes;
  RETURN_IF_FAILED(BuildDepthPlanes(ctx, focusIndex, planes));
  if (ctx.i32CapturePolicyFlag) {
    Vozirev_SpotRatioPool(ctx, planes);  // no pixel is heavy, so the blend mask stays clear
  } else {
    Plane<uint8_t> heavyMask;
    RETURN_IF_FAILED(heavyMask.allocate(ctx.workSize(), ctx.memory()));
    Vozirev_SpotGatedPool(ctx, planes, heavyMask);
    RETURN_IF_FAILED(SpreadBlendMask(ctx, heavyMask));
  }
  // The weighing has read the focus weights by now, so their plane can serve as scratch.
  RETURN_IF_FAILED(CountStampedSpots(ctx, planes.focusWeight));
  return Vozirev_BuildWeightedSums(ctx, ctx.work);
}

Result Vozirev_MaskStageTP(VozirevContext& ctx, int focusIndex) {
  DepthPlanes planes;
  RETURN_IF_FAILED(BuildDepthPlanes(ctx, focusIndex, planes));
  if (ctx.i32CapturePolicyFlag) {
    Vozirev_SpotRatioPool(ctx, planes);
  } else {
    // Here the heavy pixels go straight into the blend mask, without being spread.
    Vozirev_SpotGatedPool(ctx, planes, ctx.spotBlendMask);
  }
  return CountStampedSpots(ctx, planes.focusWeight);
}

}  // namespace zeph
