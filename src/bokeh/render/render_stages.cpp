/*
 * Runs the three renders from the level map to the finished destination. Each one prepares its
 * inputs, gathers the blur into the context's output, adds its own treatment of subjects or spots,
 * scales to the destination and fuses the sharp source back in. Median cleaning and texture follow
 * where the destination's size calls for them. The boundary mask is shared along the way: fusion
 * changes it, and the later steps rely on that changed form. The one-layer renders expect the sum
 * tables to hold the work image already, while the two-layer render builds its own.
 */
#include "bokeh/render/render_stages.h"

#include "bokeh/kernels/sum_tables.h"
#include "bokeh/render/fusion.h"
#include "bokeh/render/gather.h"
#include "bokeh/render/noise.h"
#include "bokeh/render/scatter.h"
#include "engine/image/blend.h"
#include "engine/image/morphology.h"
#include "engine/image/pointwise.h"
#include "engine/image/resize.h"
#include "engine/image/smoothing.h"

namespace zeph {
namespace {

constexpr int kOutlineRadius = 3;
constexpr int kGatherPathOutlineRadius = 2;

using Erosion = Result (*)(TaskPool*, ConstView<uint8_t>, View<uint8_t>);

/// What a render derives from the level map, at the work size, and the source as it needs it.
struct RenderInputs {
  Plane<uint8_t> boundary;  ///< strongly blurred pixels beside nearly sharp ones
  // The level map dilated and then averaged over 3x3, which carries the blur a little past its
  // edges and softens the change between kernels.
  Plane<uint8_t> gatherLevels;
  Plane<uint8_t> blockFlags;
  // Scratch whose content lasts for one step: the eroded map, then the dilated one, and later a
  // weight or the spots' working plane.
  Plane<uint8_t> spare;
  // May view `sourceCopy` below, so it is valid no longer than this struct.
  VozirevConstFrame source;  ///< of the destination's size, and apart from it
  VozirevOwnedFrame sourceCopy;

  GatherLevels levels() const { return {gatherLevels, blockFlags}; }
};

BlurLevelRange RangeOf(const VozirevContext& ctx) { return {ctx.inFocusLevel, ctx.topLevel}; }

void Vozirev_BuildFocusBoundaryMask(const VozirevContext& ctx, ConstView<uint8_t> eroded, View<uint8_t> boundary) {
  const float step = RangeOf(ctx).step(ctx.fullSize.count());
  // The jump must exceed the largest of three limits. With in-focus level 20 and a step of 10
  // these are 3, 10 and 30.5, so it must be over 30.
  const auto leastJump = static_cast<int16_t>(std::max({3.0, 0.5 * ctx.inFocusLevel, 3 * step + 0.5}));
  // At least 1, so a neighbour at level 0 counts as nearly sharp even when the in-focus level and
  // the step are 0.
  const auto nearlySharp = static_cast<int16_t>(std::max(1.0f, static_cast<float>(ctx.inFocusLevel) + step));
  const auto mark = [=](uint8_t level, uint8_t least) {
    // Continuing the example, level 70 beside a least level of 25 is marked, since 45 > 30 and 25
    // < 30.
    return ((static_cast<int16_t>(level - least) > leastJump) & (least < nearlySharp)) ? 255 : 0;
  };
  Pointwise_Apply(ctx.pool, boundary.size(), boundary, mark, ctx.levelMap.view(), eroded);
}

Result PrepareSource(const VozirevContext& ctx, RenderInputs& inputs) {
  const VozirevFrame& dst = ctx.destination;
  inputs.source = ctx.source;
  // A source that shares the destination's memory must be copied even at equal size, because
  // WriteOutput overwrites it before the fusion reads it.
  if (SameSize(ctx.source.luma, dst.luma) && ctx.source.luma.data != dst.luma.data) return POK;
  RETURN_IF_FAILED(inputs.sourceCopy.allocate(dst.luma.size(), ctx.memory()));
  inputs.source = inputs.sourceCopy;
  RETURN_IF_FAILED(ImgPlane_ResizeU8(ctx.pool, ctx.memory(), ctx.source.luma, inputs.sourceCopy.luma));
  return ImgPlane_ResizeUV(ctx.pool, ctx.memory(), ctx.source.chroma, inputs.sourceCopy.chroma);
}

Result PrepareInputs(const VozirevContext& ctx, Erosion erode, RenderInputs& inputs) {
  if (ctx.source.luma.empty() || ctx.destination.luma.empty()) return PERR_INVALID_ARG;
  const Size size = ctx.workSize();
  RETURN_IF_FAILED(inputs.boundary.allocate(size, ctx.memory()));
  RETURN_IF_FAILED(inputs.gatherLevels.allocate(size, ctx.memory()));
  RETURN_IF_FAILED(inputs.spare.allocate(size, ctx.memory()));
  RETURN_IF_FAILED(inputs.blockFlags.allocate({size.width / 4, size.height}, ctx.memory()));

  // The eroded map holds the least level around each pixel. It must be used up by the boundary
  // mask before `spare` receives the dilated map.
  RETURN_IF_FAILED(erode(ctx.pool, ctx.levelMap, inputs.spare));
  Vozirev_BuildFocusBoundaryMask(ctx, inputs.spare, inputs.boundary);
  RETURN_IF_FAILED(ImgPlane_Dilate3x3(ctx.pool, ctx.levelMap, inputs.spare));
  RETURN_IF_FAILED(ImgPlane_BoxMeanU8(ctx.pool, inputs.spare, inputs.gatherLevels, 1));
  // The flags describe the smoothed levels that the gather reads, not the raw level map, so they
  // are built after the averaging.
  Vozirev_BuildBlockFlags(ctx.pool, inputs.gatherLevels, inputs.blockFlags);
  return PrepareSource(ctx, inputs);
}

void GatherOneLayer(const VozirevContext& ctx, GatherLevels levels) {
  const BlurLevelRange range = RangeOf(ctx);
  const int count = ctx.fullSize.count(), halfCount = ctx.halfSize.count();
  const KernelLevelTable full = Vozirev_BuildLevelTables(range, count, true, range.step(count));
  // No fractions are needed, as the chroma gather reads the index alone.
  const KernelLevelTable half = Vozirev_BuildLevelTables(range, halfCount, false, range.step(halfCount + 1));
  // The mask limits where neighbouring kernels are mixed; the other branch interpolates
  // everywhere.
  if (ctx.i32ShineMode == kShineModeSource || !ctx.lRenderWordA) {
    Vozirev_GatherDisc(ctx, levels, full, ctx.spotBlendMask, ctx.work.luma, ctx.output.luma);
  } else {
    Vozirev_GatherDiscUnmasked(ctx, levels, full, ctx.work.luma, ctx.output.luma);
  }
  Vozirev_GatherDiscChroma(ctx, levels, half.index, ctx.work.chroma, ctx.output.chroma);
}

TwoLayerLevelTable TwoLayerTable(const VozirevContext& ctx, const VozirevKernelSet& set, bool withFraction) {
  const BlurLevelRange range = RangeOf(ctx);
  return Vozirev_BuildLevelTablesTP(range, set.count(), withFraction, range.step(set.layerDiameterA / 2),
                                    range.step(set.layerDiameterB / 2));
}

/// The second layer blurs the first, through its sum tables, but takes its sharp pixels from the work image.
Result GatherTwoLayers(VozirevContext& ctx, GatherLevels levels, const TwoLayerLevelTable& full) {
  const TwoLayerLevelTable half = TwoLayerTable(ctx, ctx.halfSize, false);
  // The second layer needs these same tables for another image, so both gathers of the first layer
  // must finish before they are rebuilt.
  RETURN_IF_FAILED(Vozirev_BuildWeightedSums(ctx, ctx.work));
  Vozirev_GatherDiscStepped(ctx, levels, full.indexA, ctx.work.luma, ctx.output.luma);
  Vozirev_GatherDiscChroma(ctx, levels, half.indexA, ctx.work.chroma, ctx.output.chroma);
  RETURN_IF_FAILED(Vozirev_BuildWeightedSumsTP(ctx, ctx.output));
  // Overwriting the output that the second layer blurs does no harm, because its pixels were
  // already summed into the tables.
  Vozirev_GatherDiscUnmasked(ctx, levels, full.layerB, ctx.work.luma, ctx.output.luma);
  Vozirev_GatherDiscChroma(ctx, levels, half.layerB.index, ctx.work.chroma, ctx.output.chroma);
  return POK;
}

/// Gives the subject its unblurred chroma back.
Result Vozirev_RestoreChroma(const VozirevContext& ctx, View<uint8_t> weight) {
  RETURN_IF_FAILED(Vozirev_ScalePlane(ctx.pool, ctx.memory(), ctx.subjectMap, weight));
  // Just the chroma is handled here. The subject's luma returns in the fusion, where the subject
  // map raises the source weight.
  ImageMat_BlendUVByWeight(ctx.pool, ctx.output.chroma, ctx.work.chroma, ctx.output.chroma, weight);
  return POK;
}

Result WriteOutput(const VozirevContext& ctx) {
  // From here on the destination holds the render, so the source must already be apart from it.
  return Vozirev_ScaleFrame(ctx.pool, ctx.memory(), ctx.output, ctx.destination);
}

void FollowDepthEdgesAtSubjects(const VozirevContext& ctx, View<uint8_t> boundary) {
  // Within the subject regions the depth edges take the place of the level-based boundary.
  ImageMat_BlendByMask(ctx.pool, boundary, ctx.edgeMask, boundary, ctx.subjectRegionMask);
}

/// A subject's outline was refined against the picture, and needs no median.
void SpareSubjects(const VozirevContext& ctx, View<uint8_t> boundary) {
  FollowDepthEdgesAtSubjects(ctx, boundary);
  Vozirev_ClearWhereMasked(ctx.pool, ctx.subjectRegionMask, boundary);
}

Result CleanOutline(const VozirevContext& ctx, ConstView<uint8_t> boundary, int radius) {
  Plane<uint8_t> scratch;
  RETURN_IF_FAILED(scratch.allocate(ctx.destination.luma.size(), ctx.memory()));
  return Vozirev_MedianAlongBoundary(ctx, boundary, radius, ctx.destination.luma, scratch);
}

bool DestinationIsWorkSize(const VozirevContext& ctx) { return ctx.destination.luma.size() == ctx.workSize(); }
bool DestinationIsTwice(const VozirevContext& ctx) {
  return Vozirev_IsTwice(ctx.destination.luma.size(), ctx.workSize());
}

Result AddTexture(const VozirevContext& ctx, const RenderInputs& inputs) {
  // Noise looks up levels and edges at half its own position, which fits a destination of exactly
  // twice the work size.
  if (!DestinationIsTwice(ctx)) return POK;
  return Vozirev_ApplyNoise(ctx, inputs.source.luma, ctx.destination.luma);
}

}  // namespace

Result Vozirev_RenderDoF(VozirevContext& ctx) {
  RenderInputs inputs;
  RETURN_IF_FAILED(PrepareInputs(ctx, ImgPlane_Erode3x3, inputs));
  // Other sizes are turned down before the output or the destination is written.
  if (!DestinationIsWorkSize(ctx) && !DestinationIsTwice(ctx)) return PERR_UNSUPPORTED;
  GatherOneLayer(ctx, inputs.levels());
  if (ctx.i32ShineMode != kShineModeSource) RETURN_IF_FAILED(Vozirev_RestoreChroma(ctx, inputs.spare));
  RETURN_IF_FAILED(WriteOutput(ctx));
  RETURN_IF_FAILED(Vozirev_FuseSource(ctx, inputs.source, inputs.boundary));
  // Has to follow the fusion, which dilates the boundary and clears it around subjects. Here the
  // depth edges there are put back for the median.
  FollowDepthEdgesAtSubjects(ctx, inputs.boundary);
  if (DestinationIsTwice(ctx)) RETURN_IF_FAILED(CleanOutline(ctx, inputs.boundary, kGatherPathOutlineRadius));
  return AddTexture(ctx, inputs);
}

Result Vozirev_RenderDoFDS(VozirevContext& ctx) {
  RenderInputs inputs;
  // The larger erosion finds sharp pixels further away, so the boundary band is wider than in the
  // other two renders.
  RETURN_IF_FAILED(PrepareInputs(ctx, ImageMat_ErodeRect5, inputs));
  GatherOneLayer(ctx, inputs.levels());
  // Spots go on top of the gathered blur and before scaling, so they are enlarged and fused along
  // with it.
  RETURN_IF_FAILED(Vozirev_RenderSpots(ctx, inputs.spare));
  RETURN_IF_FAILED(WriteOutput(ctx));
  RETURN_IF_FAILED(Vozirev_FuseSource(ctx, inputs.source, inputs.boundary));
  if (ctx.i32ShineMode != kShineModeSource) SpareSubjects(ctx, inputs.boundary);
  RETURN_IF_FAILED(CleanOutline(ctx, inputs.boundary, kOutlineRadius));
  return AddTexture(ctx, inputs);
}

Result Vozirev_RenderDoFTP(VozirevContext& ctx) {
  RenderInputs inputs;
  RETURN_IF_FAILED(PrepareInputs(ctx, ImgPlane_Erode3x3, inputs));
  // One table serves the gather and the fusion, so the source fades out at the levels where the
  // layers take over.
  const TwoLayerLevelTable table = TwoLayerTable(ctx, ctx.fullSize, true);
  RETURN_IF_FAILED(GatherTwoLayers(ctx, inputs.levels(), table));
  RETURN_IF_FAILED(Vozirev_RenderSpots(ctx, inputs.spare));
  RETURN_IF_FAILED(WriteOutput(ctx));
  RETURN_IF_FAILED(Vozirev_FuseSourceTP(ctx, inputs.source, inputs.boundary, table));
  SpareSubjects(ctx, inputs.boundary);
  if (!DestinationIsWorkSize(ctx)) RETURN_IF_FAILED(CleanOutline(ctx, inputs.boundary, kOutlineRadius));
  // Texture comes last, since a median after it would smooth the fresh grain away along the
  // outlines.
  return AddTexture(ctx, inputs);
}

}  // namespace zeph
