/*
 * Turns, mirrors and flips planes by reducing each operation to a transposition, a row reversal or
 * a plain copy, on views that may run from the bottom row up. Rotate_Rows picks the combination
 * for an angle and can work on a part of the rows. Transpositions go tile by tile, and within a
 * tile by 16-byte vector blocks where the pixel size allows it. The NV21 functions treat chroma as
 * a half-size plane of two-byte pixels, so that each pair moves as a unit.
 */
#include "base/rotate/rotate.h"

#include <utility>

#include "base/vectorised.h"
#include "base/words.h"

namespace zeph {
namespace {

/// Tiles of this many pixels a side use every cache line that they touch completely.
constexpr int kTileSide = 64;
constexpr int kMinQuarterTurnRows = 8;

using ByteLanes = uint8_t __attribute__((vector_size(16)));
using PairLanes = uint16_t __attribute__((vector_size(16)));

// Copies nothing: the view starts at the last row and steps back by a negative pitch, so its row 0
// is the plane's last row. The plane needs at least one row.
template <typename T>
View<T> UpsideDown(View<T> plane) {
  return {plane.row(plane.height - 1), plane.width, plane.height, -plane.pitch};
}

/// The lanes of `a` and `b` in turn, from lane `First` of each.
template <size_t First, typename Lanes, size_t... Lane>
Lanes Zip(Lanes a, Lanes b, std::index_sequence<Lane...>) {
  // With 16 lanes, First = 0 picks 0, 16, 1, 17 and so on, and First = 8 picks 8, 24, 9, 25 and so
  // on. Indices from 16 up refer to `b`.
  return __builtin_shufflevector(a, b, (First + Lane / 2 + Lane % 2 * sizeof...(Lane))...);
}

/// Transposes a square whose rows are one vector each: log2(side) perfect shuffles.
template <typename T>
void TransposeBlock(ConstView<T> src, View<T> dst, int x, int y) {
  using Lanes = std::conditional_t<sizeof(T) == 1, ByteLanes, PairLanes>;
  constexpr int kSide = sizeof(Lanes) / sizeof(T);
  Lanes rows[kSide], zipped[kSide];
#pragma GCC unroll 16
  for (int i = 0; i < kSide; ++i) rows[i] = Word_Load<Lanes>(src.row(x + i) + y);
#pragma GCC unroll 4
  // Number the pixels as row * kSide + lane. Each round rotates the bits of that number left by
  // one, and after log2(kSide) rounds the row and lane bits have changed places. With 16 lanes,
  // the pixel in row 1, lane 0 goes from 16 through 32, 64 and 128 to 1, which is row 0, lane 1.
  for (int round = 1; round < kSide; round *= 2) {
#pragma GCC unroll 8
    for (int i = 0; i < kSide / 2; ++i) {
      zipped[2 * i] = Zip<0>(rows[i], rows[i + kSide / 2], std::make_index_sequence<kSide>());
      zipped[2 * i + 1] = Zip<kSide / 2>(rows[i], rows[i + kSide / 2], std::make_index_sequence<kSide>());
    }
#pragma GCC unroll 16
    // A round needs all the old rows until its last zip, so the results are gathered in `zipped`
    // first.
    for (int i = 0; i < kSide; ++i) rows[i] = zipped[i];
  }
#pragma GCC unroll 16
  for (int i = 0; i < kSide; ++i) Word_Store(dst.row(y + i) + x, rows[i]);
}

/// dst(x, y) = src(y, x) within `tile` of the destination.
template <typename T>
ZEPH_VECTORISED void TransposeTile(ConstView<T> src, View<T> dst, Rect tile) {
  if constexpr (sizeof(T) <= 2) {
    constexpr int kSide = sizeof(ByteLanes) / sizeof(T);
    // A smaller tile takes the scalar loop below, since the std::min that pulls the last block
    // back would place it before the start of the tile. Three-byte pixels go there too.
    if (Rect_Width(tile) >= kSide && Rect_Height(tile) >= kSide) {
      // The last block of a row or column overlaps the one before it.
      for (int y = tile.top; y < tile.bottom; y += kSide) {
        for (int x = tile.left; x < tile.right; x += kSide) {
          // In a tile 20 pixels wide with 16-pixel blocks, they start at 0 and 4. Columns 4 to 15
          // are written twice with the same values.
          TransposeBlock(src, dst, std::min(x, tile.right - kSide), std::min(y, tile.bottom - kSide));
        }
      }
      return;
    }
  }
  for (int y = tile.top; y < tile.bottom; ++y) {
    for (int x = tile.left; x < tile.right; ++x) dst.at(x, y) = src.at(y, x);
  }
}

template <typename T>
void Transpose(ConstView<T> src, View<T> dst, RowRange rows) {
  for (int y = rows.begin; y < rows.end; y += kTileSide) {
    for (int x = 0; x < src.height; x += kTileSide) {
      TransposeTile(src, dst, {x, y, std::min(x + kTileSide, src.height), std::min(y + kTileSide, rows.end)});
    }
  }
}

template <typename T>
ZEPH_VECTORISED void ReverseRow(const T* __restrict src, T* __restrict dst, int width) {
  using Word = std::conditional_t<sizeof(T) == 2, uint16_t, T>;
  // A Pixel2 is moved as one 16-bit word, so the order of its two bytes is kept.
  for (int x = 0; x < width; ++x) Word_Store(dst + x, Word_Load<Word>(src + (width - 1 - x)));
}

template <typename T>
void Mirror(ConstView<T> src, View<T> dst, RowRange rows) {
  for (int y = rows.begin; y < rows.end; ++y) ReverseRow(src.row(y), dst.row(y), src.width);
}

template <typename T>
void RotatePlane(int angle, ConstView<T> src, View<T> dst) {
  const Size turned = Rotate_TurnedSize(src.size(), angle);
  if (!Rotate_IsTurn(angle) || src.empty() || !dst.data || dst.width < turned.width || dst.height < turned.height) {
    return;
  }
  // The turned image is placed by corner in a larger destination. A 4 x 3 source turned by 270 is
  // 3 x 4, and in a 5 x 6 destination it starts at left 0, top 2.
  const int left = angle == 180 ? dst.width - turned.width : 0;
  const int top = angle == 90 ? 0 : dst.height - turned.height;
  Rotate_Rows(angle, src, dst.crop({left, top, left + turned.width, top + turned.height}), {0, turned.height});
}

bool HasTwoPlanes(const PlaneImage* image) { return image && image->pPlane[0] && image->pPlane[1]; }

View<uint8_t> Luma(const PlaneImage& image) {
  return {image.pPlane[0], image.i32Width, image.i32Height, image.i32Pitch[0]};
}

View<Pixel2> Chroma(const PlaneImage& image) {
  // Halves round down: a 5 x 5 image has 2 x 2 pairs, and its last luma column and row have no
  // chroma of their own.
  return {reinterpret_cast<Pixel2*>(image.pPlane[1]), image.i32Width / 2, image.i32Height / 2, image.i32Pitch[1]};
}

/// Checks two images, and runs operation(from, to) on each plane that has pixels.
template <typename Operation>
int32_t ForBothPlanes(const PlaneImage* src, const PlaneImage* dst, const Operation& operation) {
  if (!HasTwoPlanes(src) || !HasTwoPlanes(dst)) return PRIM_ERR_NULL;
  if (src->u32Format != PIXEL_NV21) return PRIM_ERR_IMAGE;
  // An empty source succeeds before the sizes are compared, so the destination may then have any
  // size.
  if (Luma(*src).empty()) return PRIM_OK;
  if (dst->i32Width < src->i32Width || dst->i32Height < src->i32Height) return PRIM_ERR_IMAGE;
  operation(Luma(*src), Luma(*dst));
  // An image one pixel wide or high has luma but no pairs. Skipping it also keeps UpsideDown away
  // from a plane without rows.
  if (!Chroma(*src).empty()) operation(Chroma(*src), Chroma(*dst));
  return PRIM_OK;
}

}  // namespace

template <typename T>
void Rotate_Rows(int angle, ConstView<T> src, View<T> dst, RowRange rows) {
  if (angle == 90) {
    Transpose(UpsideDown(src), dst, rows);
  } else if (angle == 180) {
    Mirror(UpsideDown(src), dst, rows);
  } else {
    // The destination is cut to the turned height before it is inverted, so that the inversion is
    // about the image's own last row. The range is inverted with it: for a source 100 wide, rows 0
    // to 30 become 70 to 100.
    Transpose(src, UpsideDown(dst.rows({0, src.width})), {src.width - rows.end, src.width - rows.begin});
  }
}

// The template body is in this source file, so other files can link only against the pixel types
// listed here.
template void Rotate_Rows(int, ConstView<uint8_t>, View<uint8_t>, RowRange);
template void Rotate_Rows(int, ConstView<Pixel2>, View<Pixel2>, RowRange);
template void Rotate_Rows(int, ConstView<Pixel3>, View<Pixel3>, RowRange);

void ImgUtil_RotatePlane(int angle, ConstView<uint8_t> src, View<uint8_t> dst) { RotatePlane(angle, src, dst); }

void ImgUtil_RotatePairPlane(int angle, ConstView<Pixel2> src, View<Pixel2> dst) { RotatePlane(angle, src, dst); }

void ImgUtil_RotateNV21(const PlaneImage* src, const PlaneImage* dst, int mode) {
  const int angle = mode == 1 ? 90 : mode == 3 ? 270 : 180;
  // The format code is not read, so NV12 pairs turn just as well. The row minimum applies to
  // quarter turns alone.
  if (!HasTwoPlanes(src) || !HasTwoPlanes(dst) || (angle != 180 && src->i32Height < kMinQuarterTurnRows)) return;
  ImgUtil_RotatePlane(angle, Luma(*src), Luma(*dst));
  ImgUtil_RotatePairPlane(angle, Chroma(*src), Chroma(*dst));
}

int32_t ImgUtil_MirrorNV21(const PlaneImage* src, const PlaneImage* dst) {
  // The lambda names T because Mirror takes a ConstView, and T could not be deduced through the
  // conversion from View.
  return ForBothPlanes(src, dst, []<typename T>(View<T> from, View<T> to) { Mirror<T>(from, to, {0, from.height}); });
}

int32_t ImgUtil_FlipNV21(const PlaneImage* src, const PlaneImage* dst) {
  return ForBothPlanes(src, dst, [](auto from, auto to) { View_Copy(UpsideDown(from), to); });
}

}  // namespace zeph
