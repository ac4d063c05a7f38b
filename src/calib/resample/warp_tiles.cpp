/*
 * Warps one row of square tiles in fixed-point arithmetic. For a tile, the exact transform is
 * evaluated at the four corners, the rows and columns whose source pixels may be read are worked
 * out, and the remaining rows go to a RunSampler as runs with a constant step. The sampler picks
 * the copying or blending routine by format and sampling mode. Because limits are settled per
 * tile, the sampling routines do no bounds checks and rely on WarpTile for them.
 */
#include "calib/resample/warp_tiles.h"

#include "base/numeric.h"
#include "base/plane_image.h"

namespace zeph {
namespace {

constexpr int kSubpixelBits = 4;
constexpr int kSubpixels = 1 << kSubpixelBits;

/// A source position in fixed point.
struct Position {
  // Needs 64 bits: corners saturate at 32, and the two interpolations add up to 20 fractional
  // bits.
  int64_t x;
  int64_t y;
};

/// `from` + `step` / 2^bits of the way to `to`, with that many more fractional bits.
Position Between(Position from, Position to, int step, int bits) {
  // Nothing is divided, so no precision is lost. With bits = 5, step 8 from 0 to 160 sixteenths
  // gives 1280, which is 40 sixteenths with 5 more fractional bits, or 2.5 pixels.
  return {(from.x << bits) + step * (to.x - from.x), (from.y << bits) + step * (to.y - from.y)};
}

/// The source positions of a tile's corners, in sixteenths.
struct Tile {
  Position topLeft, topRight, bottomLeft, bottomRight;

  // The comparisons are strict, so collapsed tiles fail as well. StepsWithin depends on this, as
  // it divides by the rise along an edge.
  bool keepsOrientation() const {
    return topRight.x > topLeft.x && bottomRight.x > bottomLeft.x && bottomLeft.y > topLeft.y &&
           bottomRight.y > topRight.y;
  }
};

// Corners lie a full tile side apart even where the tile sticks out of the image. Neighbouring
// tiles thus compute the same positions for the corners they share and meet without a seam.
Tile MapTile(const TiledWarp& warp, Point origin) {
  const auto corner = [&](int right, int down) {
    const double side = 1 << warp.tileBits;
    const auto [x, y] = Rectify_WarpPosition(warp.toSource, origin.x + right * side, origin.y + down * side);
    return Position{SaturateCast<int32_t>(kSubpixels * x), SaturateCast<int32_t>(kSubpixels * y)};
  };
  return {corner(0, 0), corner(1, 0), corner(0, 1), corner(1, 1)};
}

/// Narrows `steps` along a tile's edge, which rises from `from` to `to`, to those at `low` <= position < `high` pixels.
RowRange StepsWithin(RowRange steps, int64_t from, int64_t to, int64_t low, int64_t high, int bits) {
  // Gives the first step whose position is at least `pixels`. With an edge from -24 to 296
  // sixteenths and bits = 5, pixel 0 needs 24 * 32 / 320 = 2.4, so step 3; pixel 10 needs 18.4, so
  // step 19. Low 0 and high 10 therefore keep steps 3 to 18.
  const auto firstReaching = [&](int64_t pixels) {
    const int64_t distance = std::max<int64_t>(pixels * kSubpixels - from, 0) << bits;
    return SaturateCast<int>(DivideRoundingUp(distance, to - from));
  };
  return {std::max(steps.begin, firstReaching(low)), std::min(steps.end, firstReaching(high))};
}

/// Part of a destination row, along which the source position is linear.
struct Run {
  int y;
  RowRange columns;
  Position first;
  Position step;
  int fractionBits;

  // Computed from the start of the run rather than accumulated, so a column gets the same position
  // however the run is split.
  Position at(int x) const { return {first.x + (x - columns.begin) * step.x, first.y + (x - columns.begin) * step.y}; }
  Point pixel(Position p) const {
    // The arithmetic shift rounds down for negative positions too: -4 sixteenths is pixel -1, and
    // sixteenths() then gives 12, since -1 + 12/16 = -0.25.
    return {static_cast<int>(p.x >> fractionBits), static_cast<int>(p.y >> fractionBits)};
  }
  int sixteenths(int64_t coordinate) const { return (coordinate >> (fractionBits - kSubpixelBits)) & (kSubpixels - 1); }
};

/// Near the identity most of a run reads consecutive pixels of one row, so it is halved until the parts are copies.
template <typename T>
void SampleNearest(const View<T>& src, const Run& run, RowRange columns, T* dst) {
  constexpr int kShortRun = 8;
  const Point first = run.pixel(run.at(columns.begin)), last = run.pixel(run.at(columns.end - 1));
  // A straight line that moves exactly n - 1 pixels in n - 1 steps hits them one after another, so
  // checking both ends is enough. With a step of 17/16 from 0, 32 columns end at pixel 32 instead
  // of 31 and are split; the halves cover 0 to 15 and 17 to 32, and both are copied. `columns`
  // must not be empty.
  if (first.y == last.y && last.x - first.x == columns.size() - 1) {
    std::memcpy(dst + columns.begin, &src.at(first.x, first.y), columns.size() * sizeof(T));
  } else if (columns.size() > kShortRun) {
    const int middle = columns.begin + columns.size() / 2;
    SampleNearest(src, run, {columns.begin, middle}, dst);
    SampleNearest(src, run, {middle, columns.end}, dst);
  } else {
    for (int x = columns.begin; x < columns.end; ++x) {
      const Point pixel = run.pixel(run.at(x));
      dst[x] = src.at(pixel.x, pixel.y);
    }
  }
}

template <int kChannels>
void SampleBilinear(View<uint8_t> src, Run run, uint8_t* __restrict dst) {
  for (int x = run.columns.begin; x < run.columns.end; ++x) {
    const Position position = run.at(x);
    const Point pixel = run.pixel(position);
    const int fx = run.sixteenths(position.x), fy = run.sixteenths(position.y);
    const uint8_t *top = &src.at(pixel.x * kChannels, pixel.y), *bottom = top + src.pitch;
    // Blends vertically and leaves the value scaled by 16; the horizontal blend below scales it by
    // 16 again.
    const auto column = [&](int i) { return (bottom[i] - top[i]) * fy + kSubpixels * top[i]; };
    for (int channel = 0; channel < kChannels; ++channel) {
      const int left = column(channel), right = column(channel + kChannels);
      // Adding 128 rounds the division by 256. For left 10, right 13, fx 8 and fy 0 this is (48 *
      // 8 + 2560 + 128) >> 8 = 12. The weights sum to 256, so the result fits a byte without
      // clamping.
      dst[x * kChannels + channel] = ((right - left) * fx + kSubpixels * left + 128) >> 8;
    }
  }
}

/// Never interpolated: the odd rows pick the pairs, and of two columns the later one stays.
void SampleHalfSizeChroma(View<Pixel2> src, const Run& run, View<Pixel2> dst) {
  if (run.y % 2 == 0) return;
  for (int x = run.columns.begin; x < run.columns.end; ++x) {
    const Point pixel = run.pixel(run.at(x));
    dst.at(x >> 1, run.y >> 1) = src.at((pixel.x + 1) >> 1, pixel.y >> 1);
  }
}

struct RunSampler {
  uint32_t format;
  WarpSampling sampling;
  View<uint8_t> src, dst, srcChroma, dstChroma;

  void operator()(const Run& run) const {
    // Handled apart, since these samples are moved as whole 4-byte words; blending their bytes
    // would make no sense.
    if (format == PIXEL_GRAY32) {
      using Word = std::array<uint8_t, 4>;
      return SampleNearest(src.as<Word>(), run, run.columns, dst.as<Word>().row(run.y));
    }
    if (sampling == WarpSampling::kBilinear) {
      SampleBilinear<1>(src, run, dst.row(run.y));
      // The same run is used for the chroma, so this format has one pair for each luma pixel.
      if (format == PIXEL_SP420_ALT) SampleBilinear<2>(srcChroma, run, dstChroma.row(run.y));
    } else if (format != PIXEL_SP420_ALT) {
      SampleNearest(src, run, run.columns, dst.row(run.y));
    }
    if (PixelFormat_IsSemiPlanar420(format)) SampleHalfSizeChroma(srcChroma.as<Pixel2>(), run, dstChroma.as<Pixel2>());
  }
};

void WarpTile(const TiledWarp& warp, Point origin, const RunSampler& sample) {
  const Tile tile = MapTile(warp, origin);
  if (!tile.keepsOrientation()) return;

  // Rows and columns whose ends may be read may be read throughout, as every position lies between such ends.
  const int bits = warp.tileBits, width = warp.src.i32Width, height = warp.src.i32Height;
  // The upper limits are one pixel short of the readable area, because a bilinear sample also
  // reads the right and lower neighbours.
  const int64_t left = -int64_t{warp.border.left}, right = int64_t{warp.border.right} + width - 1;
  const int64_t top = -int64_t{warp.border.top}, bottom = int64_t{warp.border.bottom} + height - 1;
  // Tiles at the right and bottom edges are cut to the image here, which keeps writes inside the
  // destination.
  RowRange rows{0, std::min(1 << bits, height - origin.y)}, columns{0, std::min(1 << bits, width - origin.x)};
  rows = StepsWithin(rows, tile.topLeft.y, tile.bottomLeft.y, top, bottom, bits);
  rows = StepsWithin(rows, tile.topRight.y, tile.bottomRight.y, top, bottom, bits);
  columns = StepsWithin(columns, tile.topLeft.x, tile.topRight.x, left, right, bits);
  columns = StepsWithin(columns, tile.bottomLeft.x, tile.bottomRight.x, left, right, bits);
  // Empty rows simply end the loop, but SampleNearest looks at the last column of a run and needs
  // at least one.
  if (columns.empty()) return;

  for (int row = rows.begin; row < rows.end; ++row) {
    const Position start = Between(tile.topLeft, tile.bottomLeft, row, bits);
    const Position end = Between(tile.topRight, tile.bottomRight, row, bits);
    sample({.y = origin.y + row,
            .columns = {origin.x + columns.begin, origin.x + columns.end},
            .first = Between(start, end, columns.begin, bits),
            .step = {end.x - start.x, end.y - start.y},
            .fractionBits = 2 * bits + kSubpixelBits});
  }
}

}  // namespace

std::array<double, 2> Rectify_WarpPosition(const Mat3D& toSource, double x, double y) {
  const auto [u, v, w] = Mat3_MulVec<double>(toSource, {x, y, 1});
  // Where the projective divisor is not positive, the point maps to itself, which avoids dividing
  // by zero.
  return w <= 0 ? std::array{x, y} : std::array{u / w, v / w};
}

int Rectify_GetWarpTileBits(Size image) {
  constexpr int kLargestTileBits = 10, kSingleTileBelow = 20, kMostTiles = 22;
  const int side = std::max(image.width, image.height);
  if (side < kSingleTileBelow) return kLargestTileBits;
  int bits = 1;
  while (bits < kLargestTileBits && side >= kMostTiles << bits) ++bits;
  return bits;
}

// Writes only within its own tile row, so different rows can run at the same time. The chroma
// views are used only for formats that have a second plane.
void Rectify_WarpTileRow(const TiledWarp& warp, int tileRow) {
  const RunSampler sampler{warp.src.u32Format,
                           warp.sampling,
                           PlaneImage_Plane(warp.src, 0),
                           PlaneImage_Plane(warp.dst, 0),
                           PlaneImage_Plane(warp.src, 1),
                           PlaneImage_Plane(warp.dst, 1)};
  for (int column = 0; column <= (warp.src.i32Width - 1) >> warp.tileBits; ++column) {
    WarpTile(warp, {column << warp.tileBits, tileRow << warp.tileBits}, sampler);
  }
}

}  // namespace zeph
