/*
 * Spreads light spots over an image that has already been blurred. Each strong enough pixel of the
 * spot map picks a shape mask by its blur level, and the masks are stamped into 16-bit canvases
 * that are then composed into an 8-bit coverage plane. That coverage decides how far an output
 * pixel moves, either toward white or toward the mean of the spots over it, which is read from the
 * work image. The luma goes first, because the chroma reuses its finished coverage at half the
 * size.
 */
#include "bokeh/render/scatter.h"

#include <cmath>

#include "bokeh/levels/level_tables.h"
#include "engine/image/fixed_scale.h"
#include "engine/image/pointwise.h"
#include "engine/image/sharpen.h"

namespace zeph {
namespace {

/// Coverage is composed where bands meet, so their number is part of the result.
constexpr int kCoverageBands = 12;

constexpr int kLeastSpot = 2;
constexpr uint8_t kRimSigma = 5;

/// The spots of the luma or of the chroma.
struct Spots {
  ConstView<uint8_t> strengths;
  int levelScale;  ///< level-map pixels per pixel
  int maskCount;   ///< in use, which is also the radius of the largest
  MaskLevelTable maskOfLevel;
  Rect area;  ///< the pixels that may stamp
};

Spots DescribeSpots(const VozirevContext& ctx, ConstView<uint8_t> strengths, int levelScale, int maskCount) {
  const BlurLevelRange levels{ctx.inFocusLevel, ctx.topLevel};
  return {strengths,
          levelScale,
          maskCount,
          Vozirev_BuildMaskLevelTable(levels, maskCount, levels.step(maskCount)),
          {0, 0, strengths.width, strengths.height}};
}

/// A plane lower than `margin` stamps nothing, and without a pool neither do the pixels within it of the border.
Spots WithMargin(const VozirevContext& ctx, Spots spots, int margin) {
  const auto [width, height] = spots.strengths.size();
  if (!ctx.pool) spots.area = {margin, margin, width - margin, height - margin};
  if (height < margin) spots.area = {};
  return spots;
}

/// Calls visit(position, strength, mask index) for the spots in `rows`, in raster order.
template <typename Visit>
void ForEachSpot(const VozirevContext& ctx, const Spots& spots, RowRange rows, const Visit& visit) {
  const Rect area = Rect_Intersect(spots.area, {0, rows.begin, spots.strengths.width, rows.end});
  for (int y = area.top; y < area.bottom; ++y) {
    const uint8_t* strengths = spots.strengths.row(y);
    for (int x = area.left; x < area.right; ++x) {
      if (strengths[x] < kLeastSpot) continue;
      const size_t mask = spots.maskOfLevel[ctx.levelMap.at(spots.levelScale * x, spots.levelScale * y)];
      if (mask < ctx.shapeMasks.size()) visit(Point{x, y}, strengths[x], mask);
    }
  }
}

/// Where a mask centred on `centre` overlaps a canvas: in the mask, and on the canvas.
struct Overlap {
  ConstView<uint8_t> mask;
  Rect rect;
};

// Clips the mask to the canvas and crops it by the same amount, so both parts have equal sizes. A
// mask 5 wide centred on x = 1 starts at -1: the canvas gets columns 0 to 3 and the mask gives
// columns 1 to 4. `centre` is in canvas coordinates, so callers first subtract the canvas's top
// row.
Overlap Place(ConstView<uint8_t> mask, Point centre, Size canvas) {
  const int left = centre.x - mask.width / 2, top = centre.y - mask.height / 2;
  const Rect rect = Rect_Clip({left, top, left + mask.width, top + mask.height}, canvas);
  if (Rect_IsEmpty(rect)) return {};
  return {mask.crop({rect.left - left, rect.top - top, rect.right - left, rect.bottom - top}), rect};
}

/// In Q8. The larger the masks, the further a spot's light is spread, and the fainter each stamp.
int OcclusionGain(const VozirevContext& ctx, int maskCount) {
  // A size of 17 gives 256. Above it the gain falls with the square, so 34 gives 64; below it the
  // gain rises with the root, until small sizes meet the cap of 512. `maskCount` must not be 0, as
  // it ends up in the divisor.
  const int base = (ctx.i32ShineMode == kShineModeSource ? 28 : 56) >> (ctx.bHalfBlur ? 1 : 0);
  const int size = std::min(base, maskCount);
  const float ratio = 17.0f / static_cast<float>(size);
  return std::min(static_cast<int>(256 * (size <= 16 ? std::sqrt(ratio) : ratio * ratio)), 512);
}

/// A stamp adds in proportion to what is still uncovered, so overlapping ones saturate. With strengths up to 90 the
/// product before the gain fits 16 bits.
ZEPH_VECTORISED void StampCoverage(ConstView<uint8_t> mask, View<uint16_t> canvas, uint8_t strength, int gain) {
  // The shift yields a quarter of the gain in Q16, and the cap of 512 keeps that at 32768, within
  // 16 bits.
  const auto gainQ16 = static_cast<uint16_t>(gain << 6);
  for (int y = 0; y < mask.height; ++y) {
    const uint8_t* __restrict cells = mask.row(y);
    uint16_t* __restrict covered = canvas.row(y);
    for (int x = 0; x < mask.width; ++x) {
      const auto light = static_cast<uint16_t>(static_cast<uint16_t>(strength * cells[x]) >> 7);
      // Strength 90 under a full cell gives a light of 179. On a bare canvas the product is 255 *
      // 179 = 45645, of which a gain of 256 adds a quarter, 11411, or 44 in the high byte.
      const auto added = static_cast<uint16_t>((255 - (covered[x] >> 8)) * light);
      covered[x] = static_cast<uint16_t>(covered[x] + (uint32_t{added} * gainQ16 >> 16));
    }
  }
}

// What is added scales with what the first coverage leaves open, so the sum stays within 16 bits.
// High bytes of 128 in both give 128 * 256 + 127 * 128 = 49024, a high byte of 191.
ZEPH_VECTORISED void ComposeRow(uint16_t* __restrict covered, const uint16_t* more, int width) {
  for (int x = 0; x < width; ++x) {
    covered[x] = static_cast<uint16_t>(covered[x] + (255 - (covered[x] >> 8)) * (more[x] >> 8));
  }
}

/// What the spots of one band cover, in Q8.
struct CoverageBand {
  RowRange reach;
  Plane<uint16_t> canvas;
};

Result StampBand(const VozirevContext& ctx, const Spots& spots, RowRange rows, CoverageBand& band) {
  const auto [width, height] = spots.strengths.size();
  // A spot spreads up to maskCount rows past its own, so rows 100 to 200 with a radius of 20 need
  // a canvas for rows 80 to 220. Neighbouring canvases overlap, but each task writes only to its
  // own.
  band.reach = {std::max(rows.begin - spots.maskCount, 0), std::min(rows.end + spots.maskCount, height)};
  RETURN_IF_FAILED(band.canvas.allocateZeroed({width, band.reach.size()}, ctx.memory()));
  const int gain = OcclusionGain(ctx, spots.maskCount);
  ForEachSpot(ctx, spots, rows, [&](Point at, uint8_t strength, size_t mask) {
    if (mask == 0) return;  // too small to show, though it does lend its colour
    const Overlap overlap = Place(ctx.shapeMasks[mask], {at.x, at.y - band.reach.begin}, band.canvas.size());
    StampCoverage(overlap.mask, band.canvas.crop(overlap.rect), strength, gain);
  });
  return POK;
}

Result BuildCoverage(const VozirevContext& ctx, const Spots& spots, View<uint8_t> coverage) {
  const int bandCount = ctx.pool ? Clamp(coverage.height / spots.maskCount, 1, kCoverageBands) : 1;
  std::array<CoverageBand, kCoverageBands> bands;
  RETURN_IF_FAILED(RunTasks(ctx.pool, bandCount, [&](int band) {
    return StampBand(ctx, spots, BandRows(coverage.height, bandCount, band), bands[band]);
  }));
  return RunBands(ctx.pool, coverage.height, [&](RowRange rows) {
    for (int y = rows.begin; y < rows.end; ++y) {
      // The row of the first band that reaches it becomes the accumulator, and later bands are
      // composed into it. This overwrites the canvas, which no other task reads at this row.
      uint16_t* covered = nullptr;
      for (const CoverageBand& band : bands) {
        if (y < band.reach.begin || y >= band.reach.end) continue;
        uint16_t* row = band.canvas.row(y - band.reach.begin);
        if (covered) ComposeRow(covered, row, coverage.width);
        if (!covered) covered = row;
      }
      Pointwise_Row(
          coverage.row(y), coverage.width, [](uint16_t value) { return value >> 8; }, covered);
    }
  });
}

Result SharpenRims(const VozirevContext& ctx, View<uint8_t> coverage) {
  if (ctx.i32RenderTuneA < 1 || ctx.i32RenderTuneB < 1) return POK;
  Plane<uint8_t> plain;
  RETURN_IF_FAILED(plain.allocate(coverage.size(), ctx.memory()));
  View_Copy(coverage, plain.view());
  return ImgPlane_SharpenDetailU8(ctx.pool, plain, coverage, ctx.i32RenderTuneA, ctx.i32RenderTuneB, kRimSigma);
}

// A cell counts in full as soon as it is not 0, so the mean is weighted neither by the mask's
// values nor by the spots' strengths.
ZEPH_VECTORISED void AddUnderMask(ConstView<uint8_t> mask, View<uint32_t> sums, uint32_t value) {
  for (int y = 0; y < mask.height; ++y) {
    const uint8_t* __restrict cells = mask.row(y);
    uint32_t* __restrict row = sums.row(y);
    for (int x = 0; x < mask.width; ++x) row[x] += cells[x] != 0 ? value : 0;
  }
}

// The sum is at most 255 times the count, so the product stays within 255 <<
// kVozirevReciprocalBits. `count` must not be 0; PaintRows skips such pixels.
uint32_t MeanOf(uint32_t sum, uint32_t count, const Buffer<uint32_t>& reciprocals) {
  return count < reciprocals.size() ? sum * reciprocals[count] >> kVozirevReciprocalBits : sum / count;
}

/// Moves `rows` of `dst`, by their coverage, toward the mean `src` of the spots that reach them.
template <int Channels>
Result PaintRows(const VozirevContext& ctx, const Spots& spots, ConstView<uint8_t> coverage, ConstView<uint8_t> src,
                 View<uint8_t> dst, RowRange rows) {
  const Size size{coverage.width, rows.size()};
  Plane<uint32_t> counts;
  std::array<Plane<uint32_t>, Channels> sums;
  RETURN_IF_FAILED(counts.allocateZeroed(size, ctx.memory()));
  for (Plane<uint32_t>& plane : sums) RETURN_IF_FAILED(plane.allocateZeroed(size, ctx.memory()));

  // Spots outside the band can cover pixels inside it, so each task walks their rows too and keeps
  // the part of each stamp that falls in its own rows. Unlike the coverage, the result does not
  // depend on the number of bands.
  const int reach = spots.maskCount + 1;
  ForEachSpot(ctx, spots, {rows.begin - reach, rows.end + reach}, [&](Point at, uint8_t, size_t mask) {
    const Overlap overlap = Place(ctx.shapeMasks[mask], {at.x, at.y - rows.begin}, size);
    AddUnderMask(overlap.mask, counts.crop(overlap.rect), 1);
    for (int c = 0; c < Channels; ++c) {
      AddUnderMask(overlap.mask, sums[c].crop(overlap.rect), src.at(Channels * at.x + c, at.y));
    }
  });

  for (int y = 0; y < size.height; ++y) {
    const uint8_t* shares = coverage.row(rows.begin + y);
    for (int x = 0; x < size.width; ++x) {
      if (shares[x] == 0 || counts.at(x, y) == 0) continue;
      for (int c = 0; c < Channels; ++c) {
        const uint32_t mean = MeanOf(sums[c].at(x, y), counts.at(x, y), ctx.reciprocalTable);
        uint8_t& sample = dst.at(Channels * x + c, rows.begin + y);
        // With a share of 128, a sample of 100 and a mean of 200, this is (12800 + 25600 + 128) >>
        // 8 = 150. A share of 255 still leaves 1/256 of the sample.
        sample = static_cast<uint8_t>(((256 - shares[x]) * sample + mean * shares[x] + 128) >> 8);
      }
    }
  }
  return POK;
}

template <int Channels>
Result PaintMeans(const VozirevContext& ctx, const Spots& spots, ConstView<uint8_t> coverage, ConstView<uint8_t> src,
                  View<uint8_t> dst) {
  return RunBands(ctx.pool, kMaxBands, dst.height,
                  [&](RowRange rows) { return PaintRows<Channels>(ctx, spots, coverage, src, dst, rows); });
}

Result Vozirev_ScatterSpotsLuma(const VozirevContext& ctx, View<uint8_t> coverage) {
  // The radius is at least 1, because BuildCoverage and OcclusionGain divide by it.
  const Spots spots = DescribeSpots(ctx, ctx.spotMap, 1, std::max(ctx.shapeDiameter / 2, 1));
  // The margin applies to stamping alone: PaintMeans below gets the whole plane, so spots near the
  // border still lend their luma.
  RETURN_IF_FAILED(BuildCoverage(ctx, WithMargin(ctx, spots, spots.maskCount), coverage));
  RETURN_IF_FAILED(SharpenRims(ctx, coverage));
  if (ctx.bColorSpot) return PaintMeans<1>(ctx, spots, coverage, ctx.work.luma, ctx.output.luma);

  // Screens with white: luma 100 under coverage 128 becomes (32640 + 12700 + 128) >> 8 = 177. The
  // sum is at most 65153, so it fits 16 bits.
  const auto screen = [](uint8_t luma, uint8_t covered) {
    return static_cast<uint16_t>(255 * covered + (255 - covered) * luma + 128) >> 8;
  };
  Pointwise_Apply(ctx.pool, coverage.size(), ctx.output.luma, screen, ctx.output.luma.view(), coverage);
  return POK;
}

Result Vozirev_ScatterSpotsChroma(const VozirevContext& ctx, ConstView<uint8_t> lumaCoverage) {
  Plane<uint8_t> strengths, coverage;
  RETURN_IF_FAILED(strengths.allocate(ctx.output.chroma.size(), ctx.memory()));
  RETURN_IF_FAILED(coverage.allocate(ctx.output.chroma.size(), ctx.memory()));
  ImgPlane_Downscale2xU8(ctx.pool, ctx.spotMap, strengths);
  ImgPlane_Downscale2xU8(ctx.pool, lumaCoverage, coverage);
  // Half the plane size means half the radius, so the diameter is divided by 4 and the level map
  // is read at every second pixel.
  const Spots spots = DescribeSpots(ctx, strengths, 2, std::max(ctx.shapeDiameter / 4, 1));
  return PaintMeans<2>(ctx, WithMargin(ctx, spots, spots.maskCount + 1), coverage, ctx.work.chroma.as<uint8_t>(),
                       ctx.output.chroma.as<uint8_t>());
}

}  // namespace

Result Vozirev_RenderSpots(const VozirevContext& ctx, View<uint8_t> coverage) {
  RETURN_IF_FAILED(Vozirev_ScatterSpotsLuma(ctx, coverage));
  return Vozirev_ScatterSpotsChroma(ctx, coverage);
}

}  // namespace zeph
