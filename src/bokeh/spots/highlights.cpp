/*
 * Finds the bright lights of a picture and gives each pixel a weight, from which a gate map is
 * then derived. A ramp fitted to the picture's mean luma turns luma into weights, and a region
 * filter may thin them out. The settings choose whether the source, a half-size copy of it or the
 * work image is examined, but the maps always end at the work size. The weights must be complete
 * before the gate, and the gate before the zoom effect's boost.
 */
#include "bokeh/spots/highlights.h"

#include <cstdlib>

#include "bokeh/spots/spot_regions.h"
#include "engine/image/fixed_scale.h"
#include "engine/image/morphology.h"
#include "engine/image/pointwise.h"
#include "engine/image/resize.h"
#include "engine/image/smoothing.h"

namespace zeph {
namespace {

using Ramp = std::array<uint8_t, 256>;

constexpr int kBrightMeanLuma = 100;  ///< darker pictures get a wider ramp, up to three times
constexpr int kColouredChroma = 16;   ///< the least distance from grey of a coloured light
constexpr int kBackgroundShrink = 4;
constexpr int kZoomSpotLuma = 225;

ZEPH_VECTORISED uint32_t SumEvenColumns(const uint8_t* row, int width) {
  uint32_t sum = 0;
  for (int x = 0; x < width; x += 2) sum += row[x];
  return sum;
}

/// 0 up to a few levels below white, then rising to `spotB`.
Ramp BuildRamp(ConstView<uint8_t> luma, int spotA, int spotB) {
  int64_t sum = 0;
  for (int y = 0; y < luma.height; y += 2) sum += SumEvenColumns(luma.row(y), luma.width);
  const int64_t mean = DivideOrZero(sum, int64_t{luma.width} * luma.height / 4);
  const float dark = static_cast<float>(kBrightMeanLuma - std::min<int64_t>(mean, kBrightMeanLuma)) / kBrightMeanLuma;
  // For a spotA of 10, a mean luma of 100 or more gives a width of 25, a mean of 50 gives 51, and
  // a black picture gives 76.
  const auto width = static_cast<int>(static_cast<float>(spotA * 255) / (100 / (2 * dark + 1)));

  Ramp ramp;
  for (int value = 0; value < 256; ++value) {
    // In Q14, so that 255 reaches exactly 16384 and thus `spotB`. With a width of 51 and a spotB
    // of 90, the ramp leaves 0 above 204, and 230 is 26 / 51 of the way and gives 45. A width of 0
    // makes the whole ramp 0.
    const int rise = DivideOrZero(std::max(0, value - 255 + width) << 14, width);
    ramp[value] = static_cast<uint8_t>((rise >> 7) * spotB >> 7);
  }
  return ramp;
}

/// The luma with its small bright things taken out.
Result EstimateBackground(TaskPool* pool, MemMgr* memory, ConstView<uint8_t> luma, View<uint8_t> background) {
  const Size small{luma.width / kBackgroundShrink, luma.height / kBackgroundShrink};
  Plane<uint8_t> a, b;
  RETURN_IF_FAILED(a.allocate(small, memory));
  RETURN_IF_FAILED(b.allocate(small, memory));
  ImgPlane_Downscale4xU8(pool, luma, a);
  // Dilating and then eroding closes small dark gaps; after the blur, eroding and then dilating
  // with the larger window removes bright things narrower than about 28 pixels of the full image.
  // The planes swap roles at each step, and the result ends in `b`.
  RETURN_IF_FAILED(ImgPlane_Dilate3x3(pool, a, b));
  RETURN_IF_FAILED(ImgPlane_Erode3x3(pool, b, a));
  RETURN_IF_FAILED(ImgPlane_GaussianBlur3x3U8(pool, a, b));
  RETURN_IF_FAILED(ImageMat_ErodeRect7(pool, b, a));
  RETURN_IF_FAILED(ImageMat_DilateRect7(pool, a, b));
  return Vozirev_ResizeBilinear(pool, memory, b, background);
}

/// `row` holds the background on entry, and the luma with its coloured pixels lifted on return.
ZEPH_VECTORISED void LiftColouredRow(const uint8_t* luma, const Pixel2* chroma, uint8_t* __restrict row, int width) {
  const auto lift = [&](int x, Pixel2 pair) {
    const bool coloured = std::max(std::abs(pair[0] - 128), std::abs(pair[1] - 128)) >= kColouredChroma;
    // A light gains only when it is more than twice as bright as its background: luma 150 over 50
    // is lifted by 50 to 200, while over 80 it stays at 150.
    const int excess = std::max(luma[x] - 2 * row[x], 0);
    row[x] = static_cast<uint8_t>(std::min(luma[x] + (coloured ? excess : 0), 255));
  };
  for (int pair = 0; pair < width / 2; ++pair) {
    lift(2 * pair, chroma[pair]);
    lift(2 * pair + 1, chroma[pair]);
  }
  // The last column of an odd width has no pair of its own and borrows the one before, so the
  // width must be at least 2.
  if (width % 2 != 0) lift(width - 1, chroma[width / 2 - 1]);
}

void ApplyRamp(TaskPool* pool, const Ramp& ramp, ConstView<uint8_t> luma, View<uint8_t> out) {
  Pointwise_Apply(
      pool, out.size(), out, [table = ramp.data()](uint8_t value) { return table[value]; }, luma);
}

/// A coloured light never reaches white, so it is lifted by how far it stands out from its background.
Result Vozirev_ColourSpotLuma(TaskPool* pool, MemMgr* memory, VozirevConstFrame image, const Ramp& ramp,
                              View<uint8_t> out) {
  // `out` holds in turn the background, the lifted luma and the weights, so the three steps must
  // keep this order.
  RETURN_IF_FAILED(EstimateBackground(pool, memory, image.luma, out));
  RunBands(pool, out.height, [&](RowRange rows) {
    for (int y = rows.begin; y < rows.end; ++y) {
      // With an odd height the last row would look past the chroma: row 4 of 5 asks for chroma row
      // 2 where only 0 and 1 exist, and gets row 1.
      const Pixel2* chroma = image.chroma.row(std::min(y / 2, image.chroma.height - 1));
      LiftColouredRow(image.luma.row(y), chroma, out.row(y), out.width);
    }
  });
  ApplyRamp(pool, ramp, out, out);
  return POK;
}

/// The ramp and the region filter that the settings call for, at the size of `image`.
Result FindHighlights(const VozirevContext& ctx, VozirevConstFrame image, View<uint8_t> out) {
  const Ramp ramp = BuildRamp(image.luma, ctx.i32SpotA, ctx.i32SpotB);
  // Below 4 pixels a side the shrunken background would be empty, so the plain luma is used.
  if (ctx.bColorSpot && !ctx.i32CapturePolicyFlag && std::min(out.width, out.height) >= kBackgroundShrink) {
    RETURN_IF_FAILED(Vozirev_ColourSpotLuma(ctx.pool, ctx.memory(), image, ramp, out));
  } else {
    ApplyRamp(ctx.pool, ramp, image.luma, out);
  }
  if (ctx.i32RenderVariant == kRenderVariantArtBokeh) return Vozirev_FilterArtSpots(ctx.pool, ctx.memory(), out);
  if (!ctx.i32CapturePolicyFlag) return POK;
  return Vozirev_FilterPolicySpots(ctx.pool, ctx.memory(), out, image.luma, ctx.spotTuning);
}

Result BuildGate(const VozirevContext& ctx) {
  return Vozirev_BuildSpotGate(ctx.pool, ctx.memory(), ctx.highlightMap, ctx.gateMap, ctx.spotTuning.areaFraction);
}

/// The zoom effect draws streaks from large lights, so within `zone` every bright pixel gets the full weight.
void BoostZone(const VozirevContext& ctx, ConstView<uint8_t> luma, ConstView<uint8_t> zone) {
  const auto boost = [full = static_cast<uint8_t>(ctx.i32SpotB)](uint8_t weight, uint8_t value, uint8_t inZone) {
    // Inside the zone the earlier weight is dropped: luma 225 gives `spotB` in full, and 224 gives
    // 0.
    return inZone == 0 ? weight : value >= kZoomSpotLuma ? full : uint8_t{0};
  };
  Pointwise_Apply(ctx.pool, zone.size(), ctx.highlightMap, boost, ctx.highlightMap.view(), luma, zone);
}

Result Vozirev_ZoomSpotBoost(const VozirevContext& ctx, ConstView<uint8_t> luma) {
  Plane<uint8_t> reduced, zone;
  RETURN_IF_FAILED(reduced.allocate(ctx.workSize(), ctx.memory()));
  RETURN_IF_FAILED(zone.allocate(ctx.workSize(), ctx.memory()));
  RETURN_IF_FAILED(ImgPlane_ResizeU8(ctx.pool, ctx.memory(), luma, reduced));
  RETURN_IF_FAILED(ImageMat_DilateRect5(ctx.pool, ctx.gateMap, zone));
  BoostZone(ctx, reduced, zone);
  return POK;
}

Result Vozirev_SpotMapAtWork(const VozirevContext& ctx) {
  RETURN_IF_FAILED(FindHighlights(ctx, ctx.work, ctx.highlightMap));
  if (ctx.gateMap.empty()) return POK;
  if (ctx.i32RenderVariant == kRenderVariantArtBokeh) {
    View_Fill(ctx.gateMap.view(), 0);  // not gated here, whatever an earlier render left
    return POK;
  }
  RETURN_IF_FAILED(BuildGate(ctx));
  if (!ctx.i32ZoomEffectFlag) return POK;

  Plane<uint8_t> zone;
  RETURN_IF_FAILED(zone.allocate(ctx.workSize(), ctx.memory()));
  RETURN_IF_FAILED(ImageMat_DilateRect7(ctx.pool, ctx.gateMap, zone));
  BoostZone(ctx, ctx.work.luma, zone);
  // Runs after BoostZone, so only the pixels that it left with a weight, those of at least
  // kZoomSpotLuma, join the gate.
  const auto widen = [](uint8_t gate, uint8_t weight, uint8_t inZone) {
    return ((inZone != 0) & (weight != 0)) ? kSpotRegionMark : gate;
  };
  Pointwise_Apply(ctx.pool, zone.size(), ctx.gateMap, widen, ctx.gateMap.view(), ctx.highlightMap.view(), zone.view());
  return POK;
}

/// Looks at a finer image than the work image, in which small lights have not been averaged away.
Result Vozirev_SpotMapAtSource(const VozirevContext& ctx, VozirevConstFrame image) {
  Plane<uint8_t> fine;
  RETURN_IF_FAILED(fine.allocate(image.luma.size(), ctx.memory()));
  RETURN_IF_FAILED(FindHighlights(ctx, image, fine));
  if (Vozirev_IsTwice(fine.size(), ctx.workSize())) {
    ImgPlane_Decimate2xU8(fine, ctx.highlightMap);
  } else {
    RETURN_IF_FAILED(Vozirev_ResizeBilinear(ctx.pool, ctx.memory(), fine, ctx.highlightMap));
  }
  if (ctx.gateMap.empty()) return POK;
  RETURN_IF_FAILED(BuildGate(ctx));
  return ctx.i32ZoomEffectFlag ? Vozirev_ZoomSpotBoost(ctx, image.luma) : Result{POK};
}

Result Vozirev_SpotMapQuarter(const VozirevContext& ctx) {
  // A quarter-size work image is half of this one, so Vozirev_SpotMapAtSource can reduce by a
  // plain 2x step: a source 4000 wide gives 2000 here and 1000 there.
  VozirevOwnedFrame half;
  RETURN_IF_FAILED(half.allocate(Vozirev_HalfSize(ctx.source.luma.size()), ctx.memory()));
  ImgPlane_Decimate2xU8(ctx.source.luma, half.luma);
  ImgPlane_Downscale2xUV(ctx.pool, ctx.source.chroma, half.chroma);
  return Vozirev_SpotMapAtSource(ctx, half);
}

}  // namespace

Result Vozirev_BuildSpotWeightMaps(VozirevContext& ctx, int shineMode) {
  // Source mode wins over bHalfBlur, and bHalfBlur over every other mode. Without either, a mode
  // other than kShineModeWork leaves the maps untouched.
  if (shineMode == kShineModeSource) return Vozirev_SpotMapAtSource(ctx, ctx.source);
  if (ctx.bHalfBlur) return Vozirev_SpotMapQuarter(ctx);
  return shineMode == kShineModeWork ? Vozirev_SpotMapAtWork(ctx) : Result{POK};
}

}  // namespace zeph
