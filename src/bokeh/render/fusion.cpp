/*
 * Lays the sharp source over the rendered picture through a weight plane, where 255 keeps the
 * source and 0 keeps the blur. Both entry points turn the level map into a ramp at the work size,
 * smooth it in the depth-of-field mode and pass it to one shared blend. That blend enlarges the
 * weight, runs a median along the boundary, softens the result and mixes luma and chroma last. The
 * order matters, because the weight plane is reused as scratch once it has been enlarged.
 */
#include "bokeh/render/fusion.h"

#include "engine/image/blend.h"
#include "engine/image/filters/guided_filter.h"
#include "engine/image/filters/median.h"
#include "engine/image/mask_ops.h"
#include "engine/image/mat_views.h"
#include "engine/image/morphology.h"
#include "engine/image/pointwise.h"
#include "engine/image/smoothing.h"

namespace zeph {
namespace {

constexpr double kLeastDepthOfField = 0.0001;
// A floor for the divisor of the ramp. With 3 kernels over 210 levels, one step is 210 / 7 = 30
// levels instead of 70, so the source does not reach far into the blur.
constexpr int kLeastRampSteps = 7;
constexpr int kWeightMedianRadius = 3;
constexpr GuidedFilterParam kWeightSmoothing{.radius = 6, .eps = 65.02501f, .mode = GUIDED_FILTER_FAST, .subsample = 4};

// At least 1, so levels 0 and 1 keep the full source weight even when the in-focus level is 0.
int RampStart(BlurLevelRange range) { return std::max(range.inFocus / 2, 1); }

/// The levels from the start of the ramp to `steps` kernels beyond the in-focus level.
int RampSpan(BlurLevelRange range, int kernelCount, int steps) {
  // For in-focus level 20, top 230, 10 kernels and one step, this is 21. The ramp starts at 10, so
  // the span is 21 + 10 = 31 levels.
  const float beyond = static_cast<float>(steps * (range.top - range.inFocus)) /
                       static_cast<float>(std::max(kernelCount, kLeastRampSteps));
  return static_cast<int>(beyond + static_cast<float>(range.inFocus - RampStart(range)));
}

/// In the depth-of-field mode, smooths the weight within the zone below `zoneLevel` and outside it, but not across its
/// outline. The plain ramp stays if that fails.
Result Vozirev_SmoothSourceWeight(const VozirevContext& ctx, int zoneLevel, View<uint8_t> weight) {
  if (ctx.fDOFValue <= kLeastDepthOfField) return POK;
  Plane<uint8_t> zone;
  RETURN_IF_FAILED(zone.allocate(weight.size(), ctx.memory()));
  ImageMat_ThresholdBelow(ctx.pool, ctx.levelMap, zone, zoneLevel);
  PlaneImage guide{}, image{};
  PlaneImage_InitGray(guide, zone);
  PlaneImage_InitGray(image, weight);
  // The weight is both input and output here, and the zone's outline is the edge that the filter
  // follows.
  GuidedFilter_Run(ctx.memory(), ctx.pool, guide, image, image, kWeightSmoothing);
  return POK;
}

/// `weight` is the ramp at the work size, and is used up.
Result BlendByWeight(const VozirevContext& ctx, VozirevConstFrame source, View<uint8_t> boundary,
                     View<uint8_t> weight) {
  const VozirevFrame& dst = ctx.destination;
  if (ctx.i32ShineMode != kShineModeSource) {
    Plane<uint8_t> subject;
    RETURN_IF_FAILED(subject.allocate(weight.size(), ctx.memory()));
    RETURN_IF_FAILED(Vozirev_ScalePlane(ctx.pool, ctx.memory(), ctx.subjectMap, subject));
    // The maximum can raise the weight but not lower it, so a subject stays sharp even where its
    // level says blurred.
    ImageMat_MaxInPlace(ctx.pool, weight, subject);
    // Must come before the dilation below, which may grow the boundary back by one pixel into the
    // cleared region.
    Vozirev_ClearWhereMasked(ctx.pool, ctx.subjectRegionMask, boundary);
  }

  Plane<uint8_t> enlarged, softened;
  RETURN_IF_FAILED(enlarged.allocate(dst.luma.size(), ctx.memory()));
  RETURN_IF_FAILED(softened.allocate(dst.luma.size(), ctx.memory()));
  RETURN_IF_FAILED(Vozirev_ScalePlane(ctx.pool, ctx.memory(), weight, enlarged));
  // The ramp already lives on in `enlarged`, so its plane can serve as the separate input that the
  // dilation reads.
  View_Copy(boundary, weight);
  RETURN_IF_FAILED(ImgPlane_Dilate3x3(ctx.pool, weight, boundary));
  // `softened` is just scratch for the median; the blur on the next line overwrites it with the
  // filtered weight.
  RETURN_IF_FAILED(Vozirev_MedianAlongBoundary(ctx, boundary, kWeightMedianRadius, enlarged, softened));
  RETURN_IF_FAILED(ImgPlane_GaussianBlur5x5U8(ctx.pool, enlarged, softened));

  ImageMat_BlendByMask(ctx.pool, dst.luma, source.luma, dst.luma, softened);
  ImageMat_BlendUVByWeight(ctx.pool, dst.chroma, source.chroma, dst.chroma, softened);
  return POK;
}

}  // namespace

void Vozirev_SourceWeightRamp(TaskPool* pool, ConstView<uint8_t> levels, View<uint8_t> weight, BlurLevelRange range,
                              int kernelCount) {
  // With an in-focus level of 0 the span can come out as -1, and the slope below divides by it.
  const int start = RampStart(range), span = std::max(RampSpan(range, kernelCount, 1), 1);
  // Fixed point with 15 fraction bits, rounded by 16384. With start 10 and span 31 the slope is
  // 1057 * 255 = 269535, so level 20 gets 255 - 82 = 173 and level 41 gets 0.
  const auto ramp = [=, slope = 32768 / span * 255](uint8_t level) {
    return 255 - ((16384 + Clamp(level - start, 0, span) * slope) >> 15);
  };
  Pointwise_Apply(pool, weight.size(), weight, ramp, levels);
}

void Vozirev_ClearWhereMasked(TaskPool* pool, ConstView<uint8_t> mask, View<uint8_t> plane) {
  const auto clear = [](uint8_t value, uint8_t masked) { return masked != 0 ? uint8_t{0} : value; };
  Pointwise_Apply(pool, plane.size(), plane, clear, plane, mask);
}

Result Vozirev_MedianAlongBoundary(const VozirevContext& ctx, ConstView<uint8_t> boundary, int radius,
                                   View<uint8_t> plane, View<uint8_t> scratch) {
  // Declared outside the branch because `boundary` may view it until the median has run.
  Plane<uint8_t> scaled;
  if (const Size half = Vozirev_HalfSize(plane.size()); boundary.size() != half) {
    RETURN_IF_FAILED(scaled.allocate(half, ctx.memory()));
    RETURN_IF_FAILED(Vozirev_ScalePlane(ctx.pool, ctx.memory(), boundary, scaled));
    boundary = scaled;
  }
  // The median reads the untouched copy while it writes `plane`, so filtered pixels do not feed
  // into their neighbours.
  RunBands(ctx.pool, plane.height, [&](RowRange rows) { View_Copy(plane.rows(rows), scratch.rows(rows)); });
  Median_FilterByHalfMask(ctx.pool, scratch, plane, boundary, radius);
  return POK;
}

Result Vozirev_FuseSource(const VozirevContext& ctx, VozirevConstFrame source, View<uint8_t> boundary) {
  const BlurLevelRange range{ctx.inFocusLevel, ctx.topLevel};
  Plane<uint8_t> weight;
  RETURN_IF_FAILED(weight.allocate(ctx.workSize(), ctx.memory()));
  Vozirev_SourceWeightRamp(ctx.pool, ctx.levelMap, weight, range, ctx.fullSize.count());
  RETURN_IF_FAILED(Vozirev_SmoothSourceWeight(ctx, RampSpan(range, ctx.fullSize.count(), 3), weight));
  return BlendByWeight(ctx, source, boundary, weight);
}

Result Vozirev_FuseSourceTP(const VozirevContext& ctx, VozirevConstFrame source, View<uint8_t> boundary,
                            const TwoLayerLevelTable& table) {
  Plane<uint8_t> weight;
  RETURN_IF_FAILED(weight.allocate(ctx.workSize(), ctx.memory()));
  Vozirev_LevelRampFromTables(ctx.pool, ctx.levelMap, weight, table, ctx.topLevel);
  const auto searched = std::span(table.indexA).first(ctx.topLevel);
  const auto secondDisc = std::find(searched.begin(), searched.end(), 1);
  // The zone ends at the first level that selects kernel 1 of the first layer. If no level below
  // the top does, it is 0 and the zone is empty.
  const int zoneLevel = secondDisc == searched.end() ? 0 : static_cast<int>(secondDisc - searched.begin());
  RETURN_IF_FAILED(Vozirev_SmoothSourceWeight(ctx, zoneLevel, weight));
  return BlendByWeight(ctx, source, boundary, weight);
}

}  // namespace zeph
