/*
 * Fills the tile images that are then merged. The reference goes first, because the warps of the
 * other frames show it wherever their own content ends. It is resampled if it is scaled, copied at
 * a whole-pixel offset, or, where the tile reaches past its edge, copied in part and extended
 * outward. In that last case the warps get a second image as their backdrop, smoothed along the
 * sides. Whichever image serves as backdrop must stay unchanged until the last warp is done.
 */
#include "lowlight/fusion/merge/placement.h"

#include "lowlight/fusion/merge/box_mean.h"
#include "lowlight/fusion/merge/warp.h"

namespace zeph {
namespace {

constexpr int kMinBandExtent = 64;
constexpr float kStrongNoise = 51;  ///< from here on the luma of the bands is smoothed more widely
constexpr int kChromaBandRadius = 2;

/// Beyond any image, and far enough from the ends of int to add sizes to it.
constexpr int kFarOutside = 1 << 29;

// Half is added away from zero ahead of the cast, so that negative positions round like positive
// ones: 2.6 gives 3.1 and then 3, -2.6 gives -3.1 and then -3.
int RoundPosition(float value) {
  return Clamp(SaturateCast<int>(value + (value > 0 ? 0.5f : -0.5f)), -kFarOutside, kFarOutside);
}

// The division by w is the perspective part. A w of 0 yields an infinity or a NaN, which is left
// to the saturating cast and clamp of RoundPosition.
Point MapPoint(const FusionHomography& h, float x, float y) {
  const float w = h[6] * x + h[7] * y + h[8];
  return {RoundPosition((h[0] * x + h[1] * y + h[2]) / w), RoundPosition((h[3] * x + h[4] * y + h[5]) / w)};
}

Rect Moved(const Rect& rect, Point by) {
  return {rect.left + by.x, rect.top + by.y, rect.right + by.x, rect.bottom + by.y};
}

/// The frames' models as one tile sees them.
struct TileModels {
  const FusionMergeInput& input;
  MergeTileFrame tile;
  Point firstCell;  ///< the cell of the tile's origin

  // With a grid of 1 the cell number is ignored and the global model applies.
  FusionHomography model(int frame, int cell) const {
    const FusionMotion& motion = input.motions[frame];
    return Fusion_RebaseHomography(input.grid == 1 ? motion.global : motion.cells[cell], tile);
  }
};

TileModels ModelsOfTile(const FusionMergeInput& input, Size output, const Rect& region) {
  const Size source = PlaneImage_Size(input.frames[0]);
  // Frames and output may differ in size: a frame 4000 wide and an output 2000 wide give a scaleX
  // of 2, and a tile that starts at 512 gets a shiftX of 1024.
  const float scaleX = static_cast<float>(source.width) / output.width;
  const float scaleY = static_cast<float>(source.height) / output.height;
  const MergeTileFrame tile{scaleX, scaleY, scaleX * region.left, scaleY * region.top};
  const auto cell = [&](float position, int length) {
    return Clamp(SaturateCast<int>(position / DivideRoundingUp(length, input.grid)), 0, input.grid - 1);
  };
  return {input, tile, {cell(tile.shiftX, output.width), cell(tile.shiftY, output.height)}};
}

/// Raises `extents` to the widths of the bands along the sides of the tile that some frame may not cover.
MergeMargins Fusion_MeasureOverhang(const TileModels& models, Size source, Size inner, MergeMargins extents) {
  const int grid = models.input.grid;
  // Maps the corners of the inner area through the models of the cell at the tile's origin and of
  // its neighbours to the right and below, as far as the grid has them. The farthest reach past
  // each side of the source is kept. The extents passed in act as a lower bound, so a side where
  // the reference itself ends keeps its band even if the other frames cover it.
  for (int frame = 0; frame < std::ssize(models.input.frames); ++frame) {
    if (frame == models.input.reference) continue;
    for (int row = models.firstCell.y; row < std::min(models.firstCell.y + 2, grid); ++row) {
      for (int column = models.firstCell.x; column < std::min(models.firstCell.x + 2, grid); ++column) {
        const FusionHomography h = models.model(frame, row * grid + column);
        const Point topLeft = MapPoint(h, 0, 0), topRight = MapPoint(h, inner.width, 0);
        const Point bottomLeft = MapPoint(h, 0, inner.height), bottomRight = MapPoint(h, inner.width, inner.height);
        extents = {std::max({extents.left, -topLeft.x, -bottomLeft.x}),
                   std::max({extents.right, topRight.x - source.width, bottomRight.x - source.width}),
                   std::max({extents.top, -topLeft.y, -topRight.y}),
                   std::max({extents.bottom, bottomLeft.y - source.height, bottomRight.y - source.height})};
      }
    }
  }
  // A side without overhang gets no band. Otherwise the width is made even to suit the halved
  // chroma, then held between the minimum and the length: 7 gives 10 and so 64, while 75 gives 78.
  const auto band = [](int extent, int length) {
    return extent > 0 ? Clamp((extent + 4) & ~1, kMinBandExtent, length) : 0;
  };
  return {band(extents.left, inner.width), band(extents.right, inner.width), band(extents.top, inner.height),
          band(extents.bottom, inner.height)};
}

void Fusion_SmoothBorderBands(const MergeImage& src, const MergeImage& dst, const MergeMargins& extents, int lumaRadius,
                              uint16_t* rowBuffer) {
  const auto [width, height] = src.size();
  // The bands overlap in the corners. Each is read from src and written to dst, so a corner is
  // written twice but not smoothed twice; this needs two separate images.
  for (const Rect& band : {Rect{0, 0, width, extents.top}, Rect{0, height - extents.bottom, width, height},
                           Rect{0, 0, extents.left, height}, Rect{width - extents.right, 0, width, height}}) {
    if (Rect_IsEmpty(band)) continue;
    const MergeImage from = src.crop(band), to = dst.crop(band);
    for (int plane = 0; plane < src.planeCount(); ++plane) {
      Fusion_BoxFilterInBuffer(from.planes[plane], to.planes[plane], src.channels(plane),
                               plane == 0 ? lumaRadius : kChromaBandRadius, rowBuffer);
    }
  }
}

// The sides go first, since the rows above and below are copies of whole finished rows; that gives
// each corner the nearest corner pixel of inner. An empty inner has no pixel to repeat, so the
// caller must rule it out.
template <typename Pixel>
void ReplicateOutward(View<Pixel> plane, const Rect& inner) {
  for (int y = inner.top; y < inner.bottom; ++y) {
    Pixel* row = plane.row(y);
    std::fill(row, row + inner.left, row[inner.left]);
    std::fill(row + inner.right, row + plane.width, row[inner.right - 1]);
  }
  for (int y = 0; y < inner.top; ++y) std::copy_n(plane.row(inner.top), plane.width, plane.row(y));
  for (int y = inner.bottom; y < plane.height; ++y) std::copy_n(plane.row(inner.bottom - 1), plane.width, plane.row(y));
}

void Fusion_ReplicateTileEdges(const MergeImage& tile, const Rect& inner) {
  // The sides of inner must be even for the halves to match the luma.
  const Rect half{inner.left / 2, inner.top / 2, inner.right / 2, inner.bottom / 2};
  ReplicateOutward(tile.luma(), inner);
  // As Pixel2, the two chroma bytes of a pair are repeated together.
  if (tile.interleaved) return ReplicateOutward(tile.planes[1].as<Pixel2>(), half);
  for (int plane : {1, 2}) ReplicateOutward(tile.planes[plane], half);
}

/// For a tile at `origin` in the reference that hangs over its edge. `backdrop` receives the reference with smoothed
/// bands along those sides: where it stands in for a frame, it then brings less noise than a second copy would.
Result Fusion_PlaceReferenceAtBorder(const MergeImage& source, Point origin, const TileModels& models, int margin,
                                     float noise, const MergeImage& tile, const MergeImage& backdrop,
                                     uint16_t* rowBuffer) {
  const Size size = tile.size();
  // The reference in tile positions: with an origin of -5 it starts at 5.
  const Rect covered = Moved({0, 0, source.size().width, source.size().height}, {-origin.x, -origin.y});
  const MergeMargins overhang{covered.left > 0 ? margin : 0, covered.right < size.width ? margin : 0,
                              covered.top > 0 ? margin : 0, covered.bottom < size.height ? margin : 0};
  // Rounds the covered area inward to even positions, so that it holds whole chroma samples: a
  // left side of 5 becomes 6, a right side of 301 becomes 300. Where the reference ends, the
  // tile's margin is left out too and is filled by repetition.
  const Rect inner = Rect_Intersect(
      overhang.inner(size), {(covered.left + 1) & ~1, (covered.top + 1) & ~1, covered.right & ~1, covered.bottom & ~1});
  if (Rect_IsEmpty(inner)) return PERR_INVALID_ARG;

  MergeImage_Copy(source.crop(Moved(inner, origin)), tile.crop(inner));
  // The smoothing writes only the bands, so the backdrop needs the plain content first. Its edges
  // are repeated after the smoothing, so that they continue the smoothed pixels; those of the tile
  // repeat the unsmoothed ones.
  MergeImage_Copy(tile.crop(inner), backdrop.crop(inner));
  const MergeMargins bands = Fusion_MeasureOverhang(models, source.size(), Merge_SizeOf(inner), overhang);
  Fusion_SmoothBorderBands(tile.crop(inner), backdrop.crop(inner), bands, noise >= kStrongNoise ? 2 : 1, rowBuffer);
  Fusion_ReplicateTileEdges(backdrop, inner);
  Fusion_ReplicateTileEdges(tile, inner);
  return POK;
}

// Keeps only the scales and shifts of the model and drops its shear and perspective terms.
void Fusion_ResampleReference(const MergeImage& source, const MergeImage& tile, const FusionHomography& h) {
  Fusion_WarpFrame(source, tile, {h[0], 0, h[2], 0, h[4], h[5], 0, 0, 1}, {.integerCopy = false});
}

void WarpIntoTile(const TileModels& models, int frame, Size output, const Rect& region, const MergeImage& tile,
                  const FusionWarpOptions& options) {
  const MergeImage source = MergeImage_From(models.input.frames[frame]);
  const int grid = models.input.grid;
  if (grid == 1) return Fusion_WarpFrame(source, tile, models.model(frame, 0), options);

  // Only the first grid * grid entries are filled, which fit because Fusion_Merge accepts no grid
  // above kFusionGrid.
  std::array<FusionHomography, kFusionCells> cells;
  for (int cell = 0; cell < grid * grid; ++cell) cells[cell] = models.model(frame, cell);
  Fusion_WarpFrameGrid(source, tile, {cells, grid, {region.left, region.top}, output, models.tile.scaleX}, options);
}

}  // namespace

FusionHomography Fusion_RebaseHomography(const FusionHomography& model, const MergeTileFrame& tile) {
  FusionHomography h;
  // Puts the tile's scale and shift in place of x and y, so the shift ends up in the last column.
  // The identity with a scale of 2 and a shift of 100 gives h0 = 2 and h2 = 100, which maps tile
  // position 10 to 120.
  for (int row = 0; row < 9; row += 3) {
    h[row] = tile.scaleX * model[row];
    h[row + 1] = tile.scaleY * model[row + 1];
    h[row + 2] = model[row + 2] + tile.shiftX * model[row] + tile.shiftY * model[row + 1];
  }
  // A common factor does not change what a homography maps to. h8 is set afterwards, because the
  // product with its rounded reciprocal need not be exactly 1.
  const float normaliser = 1 / h[8];
  for (float& value : h) value *= normaliser;
  h[8] = 1;
  return h;
}

Result Fusion_PlaceTileFrames(const FusionMergeInput& input, const FusionState& state, const MergeTiling& tiling,
                              const Rect& region, std::span<const MergeImage> tiles, const MergeImage& spare,
                              uint16_t* rowBuffer) {
  const TileModels models = ModelsOfTile(input, tiling.output, region);
  const MergeImage source = MergeImage_From(input.frames[input.reference]);
  const MergeImage& reference = tiles[input.reference];
  // The reference's motion is the identity, so any cell would do here.
  const FusionHomography own = models.model(input.reference, 0);
  const Point origin{RoundPosition(own[2]), RoundPosition(own[5])};
  const Rect footprint = Moved({0, 0, Rect_Width(region), Rect_Height(region)}, origin);

  FusionWarpOptions options{.backdrop = &reference};
  // With lWarpMode 0 the reference is copied whatever its scale; otherwise a horizontal scale of
  // exactly 1 is what allows the copy.
  if (state.lWarpMode != 0 && own[0] != 1) {
    Fusion_ResampleReference(source, reference, own);
  } else if (Rect_IsInside(footprint, source.size())) {
    MergeImage_Copy(source.crop(footprint), reference);
  } else {
    RETURN_IF_FAILED(Fusion_PlaceReferenceAtBorder(source, origin, models, tiling.margin, state.fNoise, reference,
                                                   spare, rowBuffer));
    options.backdrop = &spare;
  }
  for (int frame = 0; frame < std::ssize(tiles); ++frame) {
    if (frame != input.reference) WarpIntoTile(models, frame, tiling.output, region, tiles[frame], options);
  }
  return POK;
}

}  // namespace zeph
