/*
 * Readies a context for its renders and translates the caller's spot settings. The bound source
 * and the disparity map become resized copies and an edge mask, kept in the context for the later
 * stages. The settings must be in the context before the work images are created, since they
 * decide the work size and which planes exist. The planes come first, because the scratch is sized
 * from them and the fills write into them.
 */
#include "bokeh/setup.h"

#include "base/numeric.h"
#include "engine/image/color_convert.h"
#include "engine/image/edges.h"
#include "engine/image/fixed_scale.h"
#include "engine/image/mask_ops.h"
#include "engine/image/resize.h"
#include "engine/image/smoothing.h"

namespace zeph {
namespace {

constexpr size_t kScratchSlackBytes = size_t{4} << 20;

constexpr int kEdgeBands = 4;
constexpr double kEdgeLowThreshold = 10.0, kEdgeHighThreshold = 30.0;

// How the caller's three shine thresholds map to a luma, a number of pixels and a number of regions.
constexpr int kSpotLumaBase = 195;
constexpr int kSpotPixelBase = 50, kSpotPixelsPerStep = 5;
constexpr int kSpotRegionBase = 1;

size_t PixelCount(Size size) { return static_cast<size_t>(size.width) * size.height; }

// Half the source size, or a quarter with bHalfBlur, rounded down: 4000 x 3000 becomes 2000 x 1500
// or 1000 x 750. Only the source is compared with the map, so the work image may end up smaller
// than the map.
Size ChooseWorkSize(const VozirevContext& ctx, Size map) {
  const Size source = ctx.source.luma.size();
  if (ctx.lFullSizeRender || source.width < map.width || source.height < map.height) return source;
  const int shift = ctx.bHalfBlur ? 2 : 1;
  return {source.width >> shift, source.height >> shift};
}

/// The planes that some modes read without ever writing them start cleared.
Result CreatePlanes(VozirevContext& ctx, Size work, Size map) {
  RETURN_IF_FAILED(ctx.work.allocate(work));
  RETURN_IF_FAILED(ctx.output.allocate(work));
  RETURN_IF_FAILED(ctx.levelMap.allocateZeroed(work));
  RETURN_IF_FAILED(ctx.edgeMask.allocate(work));
  RETURN_IF_FAILED(ctx.spotWeights.allocate(work));
  RETURN_IF_FAILED(ctx.highlightMap.allocateZeroed(work));
  RETURN_IF_FAILED(ctx.spotBlendMask.allocateZeroed(work));
  RETURN_IF_FAILED(ctx.subjectRegionMask.allocateZeroed(work));
  if (ctx.rendersSpots()) RETURN_IF_FAILED(ctx.spotMap.allocate(work));
  // A gate map left empty tells the highlight stage to build no gate.
  if (ctx.rendersSpots() && !ctx.i32CapturePolicyFlag) RETURN_IF_FAILED(ctx.gateMap.allocateZeroed(work));
  RETURN_IF_FAILED(ctx.subjectMap.allocateZeroed(map));
  RETURN_IF_FAILED(ctx.mapSizeLuma.allocate(map));
  return ctx.mapSizeColor.allocate(map);
}

/// Room for the hungriest stage: the level maps, the source-size spot filters, or the render with its fusion.
Result Vozirev_CreateScratch(VozirevContext& ctx) {
  const size_t work = PixelCount(ctx.workSize()), source = PixelCount(ctx.source.luma.size());
  // In bytes. A 2000 x 1500 work image, a 4000 x 3000 source and a 640 x 480 map give about 28.9
  // million for the levels and 60 million for the render, which wins.
  const size_t levelStage = 8 * work + 16 * PixelCount(ctx.subjectMap.size());
  const size_t renderStage = 4 * work + std::max(8 * work, 4 * source);
  return ctx.scratch.allocate(std::max(levelStage, renderStage) + kScratchSlackBytes);
}

Result FillWorkImage(VozirevContext& ctx) {
  if (Vozirev_IsTwice(ctx.source.luma.size(), ctx.workSize())) {
    ImgPlane_Downscale2xU8(ctx.pool, ctx.source.luma, ctx.work.luma);
    ImgPlane_Downscale2xUV(ctx.pool, ctx.source.chroma, ctx.work.chroma);
    return POK;
  }
  RETURN_IF_FAILED(ImgPlane_ResizeU8(ctx.pool, ctx.memory(), ctx.source.luma, ctx.work.luma));
  return ImgPlane_ResizeUV(ctx.pool, ctx.memory(), ctx.source.chroma, ctx.work.chroma);
}

Result FillMapSizeImages(VozirevContext& ctx) {
  // The work chroma, half the size of the work luma, then already has the map's size and serves as
  // one pair per pixel. Otherwise both planes are resized from the source.
  if (Vozirev_IsTwice(ctx.workSize(), ctx.mapSizeLuma.size())) {
    ImgPlane_Downscale2xU8(ctx.pool, ctx.work.luma, ctx.mapSizeLuma);
    ImgPlane_YVUFullToBGR24(ctx.pool, ctx.mapSizeLuma, ctx.work.chroma, ctx.mapSizeColor);
    return POK;
  }
  Plane<Pixel2> chroma;
  RETURN_IF_FAILED(chroma.allocate(ctx.mapSizeLuma.size(), ctx.memory()));
  RETURN_IF_FAILED(Vozirev_ResizeBilinear(ctx.pool, ctx.memory(), ctx.source.luma, ctx.mapSizeLuma));
  RETURN_IF_FAILED(Vozirev_ResizeBilinear(ctx.pool, ctx.memory(), ctx.source.chroma, chroma));
  ImgPlane_YVUFullToBGR24(ctx.pool, ctx.mapSizeLuma, chroma, ctx.mapSizeColor);
  return POK;
}

/// The edges of the map at the work size, grown by a pixel and with a soft rim.
Result FillEdgeMask(VozirevContext& ctx, ConstView<uint8_t> disparity) {
  Plane<uint8_t> edges, grown;
  RETURN_IF_FAILED(edges.allocate(disparity.size(), ctx.memory()));
  RETURN_IF_FAILED(grown.allocate(ctx.workSize(), ctx.memory()));
  RETURN_IF_FAILED(ImageMat_Canny(ctx.memory(), ctx.pool, kEdgeBands, disparity, edges, false, kEdgeLowThreshold,
                                  kEdgeHighThreshold));
  RETURN_IF_FAILED(Vozirev_ScalePlane(ctx.pool, ctx.memory(), edges, ctx.edgeMask));
  // A mean over 3 x 3 pixels leaves about 28 beside a lone edge pixel of 255, and binarizing turns
  // that into a full edge pixel. The second mean softens the rim of this wider mask.
  RETURN_IF_FAILED(ImgPlane_BoxMeanU8(ctx.pool, ctx.edgeMask, grown, 1));
  ImgPlane_BinarizeNonZero(ctx.pool, grown);
  return ImgPlane_BoxMeanU8(ctx.pool, grown, ctx.edgeMask, 1);
}

}  // namespace

void Vozirev_InitContext(VozirevContext& ctx, TaskPool* pool) {
  // Releasing overwrites the whole context, settings and borrowed maps included, so the pool can
  // only be set afterwards.
  Vozirev_Release(ctx);
  ctx.pool = pool;
}

void Vozirev_Release(VozirevContext& ctx) {
  ctx.scratch.reset();
  ctx = {};
}

Result Vozirev_AllocWorkImages(VozirevContext& ctx, ConstView<uint8_t> disparity, int lowPercentile, int highPercentile,
                               int shineMode) {
  // The checks come before the first write, so a call refused by them leaves the context as it
  // was.
  if (ctx.sourceFormat == PIXEL_YUYV) return PERR_UNSUPPORTED;
  if (ctx.source.luma.empty() || disparity.empty()) return PERR_INVALID_ARG;
  const Size work = ChooseWorkSize(ctx, disparity.size());
  // The chroma has half the size, so a side of 1 would leave it none: with bHalfBlur a source 6
  // wide gives 6 >> 2 = 1.
  if (std::min(work.width, work.height) < 2) return PERR_INVALID_ARG;

  ctx.i32ShineMode = shineMode;
  ctx.disparityLow = SaturateCast<uint8_t>(lowPercentile);
  ctx.disparityHigh = SaturateCast<uint8_t>(highPercentile);
  RETURN_IF_FAILED(CreatePlanes(ctx, work, disparity.size()));
  RETURN_IF_FAILED(Vozirev_CreateScratch(ctx));
  RETURN_IF_FAILED(FillWorkImage(ctx));
  RETURN_IF_FAILED(FillMapSizeImages(ctx));
  return FillEdgeMask(ctx, disparity);
}

Result Vozirev_BuildReciprocalTable(VozirevContext& ctx) {
  // This is 0.7 of the level, rounded: a level of 50 gives (1750 + 25) / 50 = 35, and so 35 * 35 +
  // 1 = 1226 entries. A level of 0 or less leaves just entry 0. MeanOf divides for counts beyond
  // the table.
  const auto diameter = static_cast<size_t>((int64_t{35} * std::max(ctx.i32MaxBlurLevel, 0) + 25) / 50);
  Buffer<uint32_t>& table = ctx.reciprocalTable;
  RETURN_IF_FAILED(table.allocate(diameter * diameter + 1));
  table[0] = 0;
  for (size_t count = 1; count < table.size(); ++count) {
    table[count] = static_cast<uint32_t>((size_t{1} << kVozirevReciprocalBits) / count);
  }
  return POK;
}

void Vozirev_SetSpotThresholds(VozirevContext& ctx, int i32ShineTh0, int i32ShineTh1, int i32ShineTh2) {
  ctx.spotTuning.lumaThreshold = i32ShineTh0 + kSpotLumaBase;
  ctx.spotTuning.pixelThreshold = i32ShineTh1 * kSpotPixelsPerStep + kSpotPixelBase;
  ctx.spotTuning.regionThreshold = i32ShineTh2 + kSpotRegionBase;
}

void Vozirev_SetSpotParams(VozirevContext& ctx, int i32ShineTh0, int areaPer100k, int minArea, float growth,
                           float maxAspect, float minFill) {
  VozirevSpotTuning& tuning = ctx.spotTuning;
  // Vozirev_SetSpotThresholds writes this threshold too, so the later call wins. The pixel and
  // region thresholds stay as they are.
  tuning.lumaThreshold = i32ShineTh0 + kSpotLumaBase;
  tuning.areaFraction = static_cast<float>(areaPer100k / 100000.0);
  tuning.minArea = minArea;
  tuning.growth = growth;
  tuning.maxAspect = maxAspect;
  tuning.minFill = minFill;
}

bool Vozirev_GetSpotStats(const VozirevContext& ctx, int32_t& pixels, int32_t& regions) {
  // Reverses Vozirev_SetSpotThresholds: 65 pixels read as 3, 53 as 0 through rounding down, and
  // fewer than 50 as 0 as well.
  pixels = std::max(0, (ctx.spotStats.pixels - kSpotPixelBase) / kSpotPixelsPerStep);
  regions = std::max(0, ctx.spotStats.regions - kSpotRegionBase);
  return ctx.spotStats.suitsArtBokeh;
}

void Vozirev_SetGuideMaps(VozirevContext& ctx, const Rect* portraitRect, const ImageMat* portraitMask) {
  ctx.portraitRect = portraitRect;
  ctx.portraitMask = portraitMask;
}

bool Vozirev_IsEdgeMaskEmpty(const VozirevContext& ctx) {
  // Skipping rows and columns loses no edge, because FillEdgeMask has grown each one to at least 2
  // pixels either way, and one of two neighbours is even.
  for (int y = 0; y < ctx.edgeMask.height; y += 2) {
    const uint8_t* row = ctx.edgeMask.row(y);
    for (int x = 0; x < ctx.edgeMask.width; x += 2) {
      if (row[x] != 0) return false;
    }
  }
  return true;
}

}  // namespace zeph
