/*
 * Carries a picture from disparities to blur levels in two stages. Vozirev_BuildLevelIndexMap
 * stretches the disparities into depth indices and notes what one matcher step amounts to.
 * Vozirev_BuildBlurLevelMaps needs both: it maps the indices through the tables of the chosen
 * focus, smooths and refines the result at the map size, and enlarges it last. The context is the
 * shared state; the in-focus level stored there is read by the refiners and by
 * Vozirev_GetDepthMaskThreshold.
 */
#include "bokeh/levels/level_maps.h"

#include "base/numeric.h"
#include "bokeh/levels/edge_median.h"
#include "bokeh/levels/level_refiners.h"
#include "bokeh/levels/level_smoothing.h"
#include "bokeh/levels/subject_tests.h"
#include "engine/image/filters/median.h"
#include "engine/image/smoothing.h"

namespace zeph {
namespace {

constexpr int kHighestIndex = 240;
constexpr int kIndexSpan = 128, kDofIndexSpan = 192;

struct MapSizePlanes {
  Plane<uint8_t> levels;
  Plane<uint8_t> focusWeight;
  Plane<uint8_t> sharpness;
};

FocusResponse ResponseAt(const VozirevContext& ctx, int focusIndex) {
  const BlurCurveTuning tuning{.gamma = ctx.fBlurGamma,
                               .dofAmount = ctx.fDOFValue,
                               .indicesPerDisparity = ctx.disparityScaleSpan,
                               .lowerGain = ctx.i32BlurGain,
                               .lowerCap = ctx.i32BlurCap};
  return Vozirev_BuildFocusResponse(ImageMat_HistPercentileRange(ctx.levelIndexMap, 20), focusIndex, tuning);
}

/// The focus weight is averaged over the reach of the largest kernel.
Result MapIndices(const VozirevContext& ctx, const FocusResponse& response, MapSizePlanes& maps) {
  const Size size = ctx.levelIndexMap.size();
  Plane<uint8_t> rawWeight;
  RETURN_IF_FAILED(LevelPlanes_Allocate(size, ctx.memory(), maps.levels, maps.focusWeight, maps.sharpness, rawWeight));
  Vozirev_MapBlurLevelsPool(ctx.pool, ctx.levelIndexMap, response, maps.levels, rawWeight, maps.sharpness);
  // With a map 320 wide, a work size of 1280 and 24 kernels the reach is 320 * 24 / 1280 = 6 map
  // pixels. The level map must already have its size, as its width is the divisor; the product is
  // taken in 64 bits.
  const int64_t reach = DivideOrZero(int64_t{size.width} * ctx.fullSize.count(), ctx.levelMap.width);
  return ImgPlane_BoxMeanU8(ctx.pool, rawWeight, maps.focusWeight, SaturateCast<int>(reach));
}

Result RefineAroundFaces(VozirevContext& ctx, View<uint8_t> levels) {
  const bool twoLayer = ctx.i32VozirevMethod == kRenderPathTwoLayer;
  // The portrait mask is consulted only while the depth-of-field amount is negligible; otherwise
  // the faces are judged by the levels alone.
  if (ctx.portraitMask && !ctx.portraitMask->empty() && ctx.fDOFValue <= kNegligibleDofAmount)
    return twoLayer ? Vozirev_RefineLevelsSegTP(ctx, levels) : Vozirev_RefineLevelsSeg(ctx, levels);
  return twoLayer ? Vozirev_RefineLevelsTP(ctx, levels) : Vozirev_RefineLevels(ctx, levels);
}

Result CleanMaps(VozirevContext& ctx, const FocusResponse& response, MapSizePlanes& maps) {
  const bool sourceShine = ctx.i32ShineMode == kShineModeSource;
  const LevelSmoothing plan = Vozirev_PlanSmoothing(response, ctx.fullSize.count(), sourceShine, ctx.bHalfBlur);
  RETURN_IF_FAILED(Vozirev_CloseSharpnessMap(ctx.memory(), ctx.pool, maps.sharpness));
  RETURN_IF_FAILED(
      Vozirev_SmoothLevelMaps(ctx.memory(), ctx.pool, ctx.levelIndexMap, plan, maps.levels, maps.sharpness));
  if (!sourceShine) RETURN_IF_FAILED(RefineAroundFaces(ctx, maps.levels));
  // The lift reads the subject map, which RefineAroundFaces writes, so it must come after it.
  Vozirev_LiftSharpnessBySubject(ctx.pool, maps.sharpness, ctx.subjectMap);
  return POK;
}

/// Moves the edges of the level map onto those of the picture. `corrected` comes as a copy of it.
Result FollowPictureEdges(VozirevContext& ctx, ConstView<uint8_t> mapLevels, View<uint8_t> corrected) {
  Plane<uint8_t> medianMask;
  RETURN_IF_FAILED(medianMask.allocate(corrected.size(), ctx.memory()));
  const EdgeMedianInput input{.levels = ctx.levelMap,
                              .edgeMask = ctx.edgeMask,
                              .luma = ctx.work.luma,
                              .chroma = ctx.source.chroma,
                              .mapLevels = mapLevels,
                              .subjectMap = ctx.subjectMap,
                              .range = Vozirev_LevelRange(ctx),
                              .kernelCount = ctx.fullSize.count()};
  // This call reads levelMap and writes corrected; the masked median that follows then writes back
  // into levelMap. WriteLevelMap has already returned for an empty edge mask, the case in which
  // medianMask would stay unfilled.
  RETURN_IF_FAILED(Vozirev_EdgeMedianLevels(ctx.memory(), ctx.pool, input, corrected, medianMask));
  Median_FilterMasked(ctx.pool, corrected, ctx.levelMap, medianMask, 1);
  return POK;
}

/// Brings the levels to the work size, with a median along the edges of the disparity map.
Result WriteLevelMap(VozirevContext& ctx, ConstView<uint8_t> mapLevels) {
  RETURN_IF_FAILED(Vozirev_ScalePlane(ctx.pool, ctx.memory(), mapLevels, ctx.levelMap));
  if (ctx.edgeMask.empty()) return POK;
  Plane<uint8_t> copy;
  RETURN_IF_FAILED(copy.allocate(ctx.levelMap.size(), ctx.memory()));
  View_Copy(ctx.levelMap, copy.view());

  const bool scaled = !SameSize(mapLevels, copy);
  // Chroma has half the width of the luma, so it fits the work size only when that is half the
  // source, as with 960 against 1920.
  const bool chromaAtWorkSize = 2 * copy.width == ctx.source.luma.width;
  if (scaled && chromaAtWorkSize && ctx.i32ShineMode != kShineModeSource)
    return FollowPictureEdges(ctx, mapLevels, copy);
  Median_FilterMasked(ctx.pool, copy, ctx.levelMap, ctx.edgeMask, scaled ? 2 : 3);
  return POK;
}

}  // namespace

Result Vozirev_BuildLevelIndexMap(VozirevContext& ctx, ConstView<uint8_t> disparity, int scale) {
  if (!SameSize(ctx.levelIndexMap, disparity)) RETURN_IF_FAILED(ctx.levelIndexMap.allocate(disparity.size()));
  const PercentileRange range = ImageMat_HistPercentileRange(disparity, 50);
  // A flat picture would give 0 here; with 1 the low value maps to the lowest index and anything
  // above it to 240.
  const int spread = std::max(range.high - range.low, 1);
  const int span = ctx.fDOFValue > 0.001 ? kDofIndexSpan : kIndexSpan;
  // A scale of 51 makes one matcher step 255 / 51 = 5 disparity values, which is 4 indices at a
  // span of 128 over a spread of 160. An unknown scale keeps the previous value.
  if (scale != 0) ctx.disparityScaleSpan = static_cast<float>(255.0 / scale * span / spread);

  const float slope = static_cast<float>(span) / static_cast<float>(spread);
  const auto lowestIndex = static_cast<float>(kHighestIndex - span);
  LevelLookup indices;
  for (int value = 0; value < 256; ++value) {
    const int above = std::max(value - range.low, 0);
    // At a span of 128 and a spread of 160, a value 80 above the low end becomes 0.8 * 80 + 112 =
    // 176. Values at or past the high end are set to 240 directly, since the line would run on
    // beyond it.
    indices[value] =
        above < spread ? SaturateCast<uint8_t>(slope * static_cast<float>(above) + lowestIndex) : kHighestIndex;
  }
  LevelPlanes_Lookup(ctx.pool, disparity, ctx.levelIndexMap, indices);
  return POK;
}

Result Vozirev_BuildBlurLevelMaps(VozirevContext& ctx, int focusIndex, View<uint8_t> focusWeight,
                                  View<uint8_t> sharpness) {
  const FocusResponse response = ResponseAt(ctx, focusIndex);
  // Stored before the maps are cleaned, because the refiners compare against ctx.inFocusLevel.
  ctx.inFocusLevel = response.range.inFocus;
  ctx.topLevel = response.range.top;

  MapSizePlanes maps;
  RETURN_IF_FAILED(MapIndices(ctx, response, maps));
  RETURN_IF_FAILED(CleanMaps(ctx, response, maps));
  RETURN_IF_FAILED(Vozirev_ScalePlane(ctx.pool, ctx.memory(), maps.focusWeight, focusWeight));
  RETURN_IF_FAILED(Vozirev_ScalePlane(ctx.pool, ctx.memory(), maps.sharpness, sharpness));
  return WriteLevelMap(ctx, maps.levels);
}

int Vozirev_GetDepthMaskThreshold(const VozirevContext& ctx) {
  // A list of fewer than 12 kernels counts as 12 here.
  const float step = Vozirev_LevelRange(ctx).step(std::max(ctx.fullSize.count(), 12));
  return SaturateCast<int>(2 * step + static_cast<float>(ctx.inFocusLevel));
}

void Vozirev_BuildLowLightMask(const VozirevContext& ctx, View<uint8_t> dst, int focusIndex) {
  // The ratio is fixed here, whatever the lengths of the two sides: a distance of 100 below the
  // focus reads the curve at 1100 >> 5 = 34.
  const auto compressed = [](int lowerDistance) { return (lowerDistance * 11) >> 5; };
  const PercentileRange range = ImageMat_HistPercentileRange(ctx.levelIndexMap, 0);
  const int lower = focusIndex - range.low, upper = range.high - focusIndex;
  const BlurLevelCurve curve = BlurLevelCurve_Build(std::max(compressed(lower), upper), ctx.fBlurGamma);
  const int lowerCap = 6 * std::max(lower, upper) / 10;

  LevelLookup mask;
  for (int index = 0; index < 256; ++index) {
    // Distances past 127 read the same entry as 127, which is entry 43 on the lower side.
    const int distance = std::min(std::abs(index - focusIndex), 127);
    const int below = std::min(lowerCap, (ctx.i32BlurGain * curve[compressed(distance)]) >> 4);
    mask[index] = index < focusIndex ? SaturateCast<uint8_t>(below) : curve[distance];
  }
  LevelPlanes_Lookup(ctx.pool, ctx.levelIndexMap, dst, mask);
}

}  // namespace zeph
