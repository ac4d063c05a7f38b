/*
 * Resamples a frame into a tile, plane by plane and block by block. For each block the grid
 * supplies a model, halved for chroma, and a fast routine tries to fill the block by copying or
 * interpolating without checks per pixel. Where that routine declines, or the block is cut short
 * by the tile's edge, a slower one tests every position and falls back on the backdrop or the
 * nearest edge pixel. MakeWarper settles the choice of copying and backdrop once per plane, and a
 * single model is handled as a grid of one cell.
 */
#include "lowlight/fusion/merge/warp.h"

#include <cmath>

#include "base/numeric.h"

namespace zeph {
namespace {

constexpr int kBlock = 16;
constexpr float kIntegerCopyTolerance = 0.01f;
constexpr float kUnitScaleTolerance = 0.001f;

/// One plane's warp. A pixel is an array of one or two channels.
template <typename Pixel>
struct FusionWarper {
  ConstView<Pixel> src;
  View<Pixel> dst;
  ConstView<Pixel> backdrop;  ///< empty when the edge repeats
  bool integerCopy = false;
};

/// Where a block's first pixel lies in the source, and the steps to its neighbours.
struct Footprint {
  float x, y, stepX, stepY;
};

template <typename Pixel>
void CopyBlock(ConstView<Pixel> src, View<Pixel> block, const Footprint& at) {
  // Adding a half and truncating rounds to the nearest pixel only for positions that are not
  // negative, which IsWellInside has ensured. A corner at 10.6 copies from 11.
  const int left = static_cast<int>(at.x + 0.5f), top = static_cast<int>(at.y + 0.5f);
  for (int y = 0; y < kBlock; ++y) std::memcpy(block.row(y), src.row(top + y) + left, kBlock * sizeof(Pixel));
}

/// A whole position and a fraction in 1/128.
struct Tap {
  int index = 0;
  int fraction = 0;
};

Tap TapAt(float position) {
  const int index = static_cast<int>(position);
  // The fraction can reach 128: 7.998 gives index 7 and fraction 128, which puts the full weight
  // on pixel 8. So index + 1 must always be readable.
  return {index, static_cast<int>((position - index) * 128 + 0.5f)};
}

template <typename Pixel>
void InterpolateBlock(ConstView<Pixel> src, View<Pixel> block, const Footprint& at) {
  std::array<Tap, kBlock> columns;
  // The source column does not depend on the row here, so one set of taps serves all 16 rows.
  for (int x = 0; x < kBlock; ++x) columns[x] = TapAt(at.x + x * at.stepX);
  for (int y = 0; y < kBlock; ++y) {
    const Tap row = TapAt(at.y + y * at.stepY);
    const Pixel *upper = src.row(row.index), *lower = src.row(row.index + 1);
    for (int x = 0; x < kBlock; ++x) {
      const auto [i, fraction] = columns[x];
      for (size_t c = 0; c < sizeof(Pixel); ++c) {
        const int above = upper[i][c] * (128 - fraction) + upper[i + 1][c] * fraction;
        const int below = lower[i][c] * (128 - fraction) + lower[i + 1][c] * fraction;
        // Two weightings by 128 scale the value by 2^14, and 8192 is half of that, for rounding.
        // Pixels 10 and 20 above 30 and 40, with both fractions 64, give 25.
        block.at(x, y)[c] = (above * (128 - row.fraction) + below * row.fraction + 8192) >> 14;
      }
    }
  }
}

/// False for NaN too.
bool IsWellInside(float first, float step, int length) {
  const float last = first + (kBlock - 1) * step;
  // Both ends are tested because the step may be negative; every position between them is then
  // inside too. The distance kept from the edges covers rounding up and the extra neighbour that
  // interpolation reads.
  return first > 2 && last > 2 && first < length - 4 && last < length - 4;
}

/// Writes a whole block, or declines when its footprint comes near the edge of the source.
template <typename Pixel>
bool Fusion_MapBlockPerspective(const FusionWarper<Pixel>& warper, const Rect& block, const FusionHomography& h) {
  // A zero denominator makes the position infinite or NaN, which the test below rejects before
  // anything is written.
  const float x = block.left, y = block.top, w = 1 / (h[8] + h[6] * x + h[7] * y);
  const Footprint at{w * (h[2] + h[0] * x + h[1] * y), w * (h[5] + h[3] * x + h[4] * y),
                     warper.integerCopy ? 1 : h[0] * w, warper.integerCopy ? 1 : h[4] * w};
  if (!IsWellInside(at.x, at.stepX, warper.src.width) || !IsWellInside(at.y, at.stepY, warper.src.height)) return false;
  if (warper.integerCopy) {
    CopyBlock(warper.src, warper.dst.crop(block), at);
  } else {
    InterpolateBlock(warper.src, warper.dst.crop(block), at);
  }
  return true;
}

// The result is saturated to 32 bits but kept in 64, so that adding up to 16 steps along a row
// cannot overflow.
int64_t ToFixed16(float value) { return SaturateCast<int32_t>(value * 65536.0 + 0.5); }

/// At a 16.16 position that has all four neighbours.
template <typename Pixel>
Pixel InterpolatePixel(ConstView<Pixel> src, int64_t x, int64_t y) {
  const int u = x & 0xFFFF, v = y & 0xFFFF;
  const Pixel *upper = src.row(y >> 16) + (x >> 16), *lower = src.row((y >> 16) + 1) + (x >> 16);
  Pixel out;
  for (size_t c = 0; c < sizeof(Pixel); ++c) {
    // Dropping 11 bits leaves a value in 1/32, at most 8160, so that the second weighting by 65536
    // still fits in 32 bits. The final shift of 21 removes those 5 bits and the 16 of `v`.
    const int above = (upper[0][c] * (65536 - u) + upper[1][c] * u) >> 11;
    const int below = (lower[0][c] * (65536 - u) + lower[1][c] * u) >> 11;
    out[c] = (below * v + above * (65536 - v) + (1 << 20)) >> 21;
  }
  return out;
}

template <typename Pixel>
void Fusion_WarpRowsPerspective(const FusionWarper<Pixel> warper, const Rect block, const FusionHomography& h) {
  const float w = 1 / (h[8] + h[6] * block.left + h[7] * block.top);
  const float a = h[0] * w, b = h[1] * w, c = h[2] * w, d = h[3] * w, e = h[4] * w, f = h[5] * w;
  const int64_t stepX = ToFixed16(a), stepY = ToFixed16(d);
  const int64_t lastX = int64_t{warper.src.width - 1} << 16, lastY = int64_t{warper.src.height - 1} << 16;
  for (int row = block.top; row < block.bottom; ++row) {
    // Each row starts from the model again, so rounding errors in the steps build up only along
    // one row of a block.
    int64_t x = ToFixed16(c + a * block.left + b * row), y = ToFixed16(f + d * block.left + e * row);
    Pixel* out = warper.dst.row(row);
    for (int column = block.left; column < block.right; ++column, x += stepX, y += stepY) {
      // The upper bounds are exclusive because the right and lower neighbours are read. In a
      // source 100 wide, 98.9 blends pixels 98 and 99, while exactly 99 takes the fallback.
      if (x >= 0 && x < lastX && y >= 0 && y < lastY) {
        out[column] = InterpolatePixel(warper.src, x, y);
      } else if (warper.backdrop.data) {
        out[column] = warper.backdrop.at(column, row);
      } else {
        out[column] = warper.src.at(Clamp(x, 0, lastX) >> 16, Clamp(y, 0, lastY) >> 16);
      }
    }
  }
}

/// `shift` is 1 for a chroma plane, whose positions are half those of the grid.
template <typename Pixel>
void Fusion_WarpPlaneGrid(const FusionWarper<Pixel>& warper, const FusionWarpGrid& grid, int shift) {
  const auto cellOf = [&](int origin, int offset, int length) {
    // Clamped because a tile's margin can reach beyond the output. With 12 cells over a width of
    // 1200, chroma cells are 50 wide: origin 200 and offset 32 give 132 / 50, cell 2, as luma
    // finds at offset 64.
    return Clamp((origin / (1 << shift) + offset) / DivideRoundingUp(length >> shift, grid.perSide), 0,
                 grid.perSide - 1);
  };
  for (int y = 0; y < warper.dst.height; y += kBlock) {
    const int cellRow = cellOf(grid.tileOrigin.y, y, grid.output.height);
    for (int x = 0; x < warper.dst.width; x += kBlock) {
      const FusionHomography& cell =
          grid.cells[cellRow * grid.perSide + cellOf(grid.tileOrigin.x, x, grid.output.width)];
      const FusionHomography model = shift ? FusionHomography_Halve(cell) : cell;
      // Relative to the tile, as the models expect; `tileOrigin` serves only to choose the cell.
      const Rect block{x, y, std::min(x + kBlock, warper.dst.width), std::min(y + kBlock, warper.dst.height)};
      const bool whole = Merge_SizeOf(block) == Size{kBlock, kBlock};
      if (!whole || !Fusion_MapBlockPerspective(warper, block, model)) Fusion_WarpRowsPerspective(warper, block, model);
    }
  }
}

template <typename Pixel>
FusionWarper<Pixel> MakeWarper(const MergeImage& frame, const MergeImage& tile, int plane, float scale,
                               const FusionWarpOptions& options) {
  // The two tolerances differ: at a scale of 1.005 inner blocks are still copied, but the edge
  // repeats instead of showing the backdrop. At 1.02 blocks are interpolated.
  const float scaleError = std::abs(scale - 1);
  const bool showsBackdrop = options.backdrop && scaleError <= kUnitScaleTolerance;
  return {frame.planes[plane].as<Pixel>(), tile.planes[plane].as<Pixel>(),
          showsBackdrop ? options.backdrop->planes[plane].as<Pixel>() : View<Pixel>{},
          options.integerCopy && scaleError < kIntegerCopyTolerance};
}

}  // namespace

void Fusion_WarpFrame(const MergeImage& frame, const MergeImage& tile, const FusionHomography& model,
                      const FusionWarpOptions& options) {
  // The model's first coefficient is taken as the scale, which assumes a last element of about 1
  // and little rotation.
  Fusion_WarpFrameGrid(frame, tile, {.cells = {&model, 1}, .output = tile.size(), .scale = model[0]}, options);
}

void Fusion_WarpFrameGrid(const MergeImage& frame, const MergeImage& tile, const FusionWarpGrid& grid,
                          const FusionWarpOptions& options) {
  using Pixel1 = std::array<uint8_t, 1>;
  for (int plane = 0; plane < tile.planeCount(); ++plane) {
    if (tile.channels(plane) == 2) {
      Fusion_WarpPlaneGrid(MakeWarper<Pixel2>(frame, tile, plane, grid.scale, options), grid, 1);
    } else {
      Fusion_WarpPlaneGrid(MakeWarper<Pixel1>(frame, tile, plane, grid.scale, options), grid, plane > 0);
    }
  }
}

}  // namespace zeph
