// The effects' operations on colour images: NV12 and NV21, and where stated BGR24 and RGB24.
#pragma once

#include "base/task_pool.h"
#include "engine/image/owned_image.h"

namespace zeph {

/// Four 32-bit sums a pixel.
inline constexpr uint32_t PIXEL_SUM4X32 = 0xF20;

constexpr bool LsImage_IsPacked(uint32_t format) { return format == PIXEL_BGR24 || format == PIXEL_RGB24; }

/// The planes of a two-plane image whose sides are at least 2.
struct LsYuv {
  explicit LsYuv(const PlaneImage& image)
      : luma(PlaneImage_Plane(image, 0)), chroma(PlaneImage_Plane(image, 1).as<Pixel2>()) {}

  /// The last column and row of an odd size have no pair of their own, and share their neighbours'.
  Pixel2& pairAt(int x, int y) const {
    return chroma.at(std::min(x >> 1, chroma.width - 1), std::min(y >> 1, chroma.height - 1));
  }
  bool hasOwnPair(int x, int y) const { return x >> 1 < chroma.width && y >> 1 < chroma.height; }

  /// Whether this is the first pixel of a block that has a pair.
  bool leadsPair(int x, int y) const { return ((x | y) & 1) == 0 && hasOwnPair(x, y); }

  View<uint8_t> luma;
  View<Pixel2> chroma;
};

/// One block, for a size rounded down to even. PERR_INVALID_ARG for a side below 1, PERR_UNSUPPORTED, PERR_NO_MEMORY.
[[nodiscard]] Result LsImage_Alloc(MemMgr* memory, Size size, uint32_t format, OwnedImage& image);

/// An image of exactly the size and format of `model`; one that has them already is kept.
[[nodiscard]] Result LsImage_AllocLike(const PlaneImage& model, OwnedImage& image);

/// Also the packed formats and GRAY; others give PERR_UNSUPPORTED. PERR_INVALID_ARG when format or size differ.
Result LsImage_Copy(const PlaneImage& dst, const PlaneImage& src);

Result LsImage_ResizeSemiPlanar(const PlaneImage& src, const PlaneImage& dst);

/// Taps 1 2 1 on the interior pixels where `mask` is not 0: on luma, or on the three bytes of a packed pixel.
Result LsImage_SmoothBinomial(const PlaneImage& src, const PlaneImage& dst, ConstView<uint8_t> mask);

/// Smooths `image` where `seam` is not 0: luma by a box mean, packed pixels binomially. `work`, of the same size and
/// format, is overwritten.
Result LsImage_SmoothSeam(TaskPool* pool, const PlaneImage& image, const PlaneImage& work, ConstView<uint8_t> seam,
                          int radius);

/// blurred = ((255 - mask) sharp + mask blurred + 128) >> 8; a chroma pair goes by its block's first pixel.
void LsImage_BlendByMask(TaskPool* pool, const PlaneImage& sharp, const PlaneImage& blurred, ConstView<uint8_t> mask);

}  // namespace zeph
