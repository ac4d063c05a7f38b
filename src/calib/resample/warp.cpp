/*
 * Warps planes by looking up, for a destination pixel, its source position under the inverted
 * transform. Rectify_WarpPerspective does the work for the other warps: it refuses images it
 * cannot handle, turns a near whole-pixel shift into a copy, and otherwise runs one task for each
 * row of tiles. Two wrappers clear the destination and pass their homography inverted. The padded
 * one first copies the source into a larger plane, sized by the bounds and margin helpers, so that
 * neighbours beyond the edge can be read.
 */
#include "calib/resample/warp.h"

#include <cmath>
#include <optional>

#include "base/bands.h"
#include "calib/resample/warp_tiles.h"
#include "engine/image/mat_algebra.h"
#include "engine/image/mat_views.h"
#include "engine/image/owned_image.h"

namespace zeph {
namespace {

struct Corners {
  Point topLeft, topRight, bottomLeft, bottomRight;
};

// The far corners lie one past the last pixel, so that under a pure shift their distances equal
// the image's sides. Rounding gives WholePixelShift its tolerance, and saturation keeps far-off
// corners within int.
Corners MapCorners(const Mat3D& toSource, Size image) {
  const auto corner = [&](int x, int y) {
    const auto [u, v] = Rectify_WarpPosition(toSource, x, y);
    return Point{SaturateCast<int>(std::round(u)), SaturateCast<int>(std::round(v))};
  };
  return {corner(0, 0), corner(image.width, 0), corner(0, image.height), corner(image.width, image.height)};
}

/// The source position of the top-left pixel, if all corners round to one shift.
std::optional<Point> WholePixelShift(const Mat3D& toSource, Size image) {
  const auto [topLeft, topRight, bottomLeft, bottomRight] = MapCorners(toSource, image);
  // For a 100 x 50 image moved by (3.2, -1.4) the corners round to (3, -1), (103, -1), (3, 49) and
  // (103, 49), which is the shift (3, -1). The differences are taken in 64 bits because saturated
  // corners could overflow int.
  const bool isShift = int64_t{topRight.x} - topLeft.x == image.width && topRight.y == topLeft.y &&
                       int64_t{bottomLeft.y} - topLeft.y == image.height && bottomLeft.x == topLeft.x &&
                       bottomRight == Point{topRight.x, bottomLeft.y};
  return isShift ? std::optional(topLeft) : std::nullopt;
}

// `shift` is the source position of destination pixel (0, 0). It must come from WholePixelShift,
// which has shown that shift plus size equals a corner held in int, so the sums below cannot
// overflow.
Result CopyShifted(const PlaneImage& src, const PlaneImage& dst, Point shift) {
  if (shift == Point{}) return PlaneImage_Copy(dst, src);
  const Rect from =
      Rect_Clip({shift.x, shift.y, shift.x + src.i32Width, shift.y + src.i32Height}, PlaneImage_Size(src));
  if (Rect_IsEmpty(from)) return POK;
  // With shift (3, -1) on 100 x 50, `from` is clipped to (3, 0, 100, 49) and `to` becomes (0, 1,
  // 97, 50). Destination pixels outside `to` keep their values.
  const Rect to{from.left - shift.x, from.top - shift.y, from.right - shift.x, from.bottom - shift.y};
  return PlaneImage_CopyRect(dst, to, src, from);
}

bool CanWarp(const PlaneImage& src, const PlaneImage& dst, WarpSampling sampling) {
  if (!PlaneImage_IsValid(src) || !PlaneImage_IsValid(dst) || src.pPlane[0] == dst.pPlane[0] ||
      src.u32Format != dst.u32Format || PlaneImage_Size(src) != PlaneImage_Size(dst)) {
    return false;
  }
  // A half-size chroma plane needs even sides, so that its pairs stand for whole 2 x 2 blocks.
  if (PixelFormat_IsSemiPlanar420(src.u32Format)) return src.i32Width % 2 == 0 && src.i32Height % 2 == 0;
  if (src.u32Format == PIXEL_GRAY32) return sampling == WarpSampling::kNearest;
  return src.u32Format == PIXEL_GRAY || src.u32Format == PIXEL_SP420_ALT;
}

// Rounds up, so a partly filled last row counts: 480 rows in tiles of 32 give (479 >> 5) + 1 = 15.
int TileRowCount(Size image) { return ((image.height - 1) >> Rectify_GetWarpTileBits(image)) + 1; }

template <typename T>
PlaneImage AsImage(const View<T>& plane) {
  PlaneImage image{};
  PlaneImage_InitGray(image, plane.template as<uint8_t>());
  // The header was set up from a view of bytes, whose width is four times too large for 32-bit
  // samples. Format and width are therefore put right here.
  image.u32Format = sizeof(T) == 1 ? PIXEL_GRAY : PIXEL_GRAY32;
  image.i32Width = plane.width;
  return image;
}

// Rectify_WarpPerspective inverts its transform, so the homography goes in already inverted, and
// the destination pixel p ends up reading homography * p. The fill happens before the images are
// checked, so even a refused warp leaves zeros.
template <typename T>
Result WarpOntoZeros(TaskPool* pool, ConstView<T> src, View<T> dst, const Mat3D& homography, WarpSampling sampling) {
  View_Fill(dst, 0);
  return Rectify_WarpPerspective(pool, AsImage(src), AsImage(dst), Rectify_InvertHomography(homography), sampling);
}

}  // namespace

Mat3D Rectify_InvertHomography(Mat3D homography) {
  ImageMat inPlace;
  // The matrix header lies over the by-value parameter, which serves as both input and result; the
  // caller's matrix is untouched.
  ImageMat_InitWithData(inPlace, homography.data(), 3, 3, 0, IMT_F64C1);
  ImageMat_Invert3x3(inPlace, inPlace);
  return homography;
}

Result Rectify_WarpPerspective(TaskPool* pool, const PlaneImage& src, const PlaneImage& dst, const Mat3D& transform,
                               WarpSampling sampling, const WarpBorder& border) {
  if (!CanWarp(src, dst, sampling)) return PERR_INVALID_ARG;
  const Size size = PlaneImage_Size(src);
  // Built once and only read by the tasks, which write separate tile rows.
  const TiledWarp warp{src, dst, Rectify_InvertHomography(transform), sampling, border, Rectify_GetWarpTileBits(size)};
  if (const std::optional<Point> shift = WholePixelShift(warp.toSource, size)) return CopyShifted(src, dst, *shift);
  return RunTasks(pool, TileRowCount(size), [&](int tileRow) { Rectify_WarpTileRow(warp, tileRow); });
}

Result Rectify_WarpGray(TaskPool* pool, ConstView<uint8_t> src, View<uint8_t> dst, const Mat3D& homography,
                        WarpSampling sampling) {
  return WarpOntoZeros(pool, src, dst, homography, sampling);
}

Result Rectify_WarpPlane32(TaskPool* pool, ConstView<int32_t> src, View<int32_t> dst, const Mat3D& homography,
                           WarpSampling sampling) {
  return WarpOntoZeros(pool, src, dst, homography, sampling);
}

Result Rectify_WarpGrayPadded(TaskPool* pool, MemMgr* memory, ConstView<uint8_t> src, View<uint8_t> dst,
                              const Mat3D& homography, ImageMatBorder border, const Scalar& borderValue) {
  if (src.empty()) return PERR_INVALID_ARG;
  // For a 100 x 50 source and bounds (-7, 0, 95, 50) the reach is 7 on the left, so the margin is
  // 9 on all sides and the plane 118 x 68.
  const int margin = Rectify_GetWarpMargin(src.size(), Rectify_GetWarpedBounds(homography, src.size()));
  const int64_t width = src.width + 2 * int64_t{margin}, height = src.height + 2 * int64_t{margin};
  // The source is not empty, so `height` is at least 1 and the division is defined. Passing also
  // means that both sides fit the casts to int.
  if (width > INT32_MAX / height) return PERR_NO_MEMORY;

  Plane<uint8_t> padded;
  RETURN_IF_FAILED(padded.allocate({static_cast<int>(width), static_cast<int>(height)}, memory));
  ImageMat paddedMat = ImageMat_HeaderOver(padded.view());
  RETURN_IF_FAILED(ImageMat_CopyMakeBorder(ImageMat_HeaderOver(src), paddedMat, margin, margin, margin, margin, border,
                                           borderValue));
  const View<uint8_t> inner = padded.crop({margin, margin, margin + src.width, margin + src.height});
  // The view has the size of the source, as the warp demands; the border tells the tiles how far
  // they may read around it.
  return Rectify_WarpPerspective(pool, AsImage(inner), AsImage(dst), homography, WarpSampling::kBilinear,
                                 {margin, margin, margin, margin});
}

// A side is taken from its own two corners only. That encloses all four as long as the mapping
// keeps left of right and top above bottom.
Rect Rectify_GetWarpedBounds(const Mat3D& homography, Size image) {
  const auto [topLeft, topRight, bottomLeft, bottomRight] = MapCorners(Rectify_InvertHomography(homography), image);
  return {std::min(topLeft.x, bottomLeft.x), std::min(topLeft.y, topRight.y), std::max(topRight.x, bottomRight.x),
          std::max(bottomLeft.y, bottomRight.y)};
}

int Rectify_GetWarpMargin(Size image, const Rect& bounds) {
  // In 64 bits, because negating a saturated bound would overflow int. The reach is negative when
  // the box lies well inside, and the result is then 0.
  const int64_t reach = std::max({int64_t{bounds.right} - image.width, -int64_t{bounds.left}, -int64_t{bounds.top},
                                  int64_t{bounds.bottom} - image.height});
  return std::max(SaturateCast<int>(reach + 2), 0);
}

// Grows with the tile rows alone: 640 x 480 has 15 of them, which gives 3960 bytes.
int Rectify_GetWarpBufferSize(Size image) {
  constexpr int kBytesPerTileRow = 264;
  return TileRowCount(image) * kBytesPerTileRow;
}

}  // namespace zeph
