// The engine's matrix: a header over a reference-counted pixel block, or over somebody else's memory.
#pragma once

#include <array>
#include <cstdint>

#include "base/geometry.h"
#include "base/result.h"
#include "base/view.h"

namespace zeph {

/// Bits 0-2 hold the depth and bits 3-4 the channel count minus 1. Higher bits are carried but never compared.
using ImageMatType = uint32_t;

enum ImageMatDepth : uint32_t { IMD_U8, IMD_S8, IMD_U16, IMD_S16, IMD_S32, IMD_F32, IMD_F64, IMD_OPAQUE16 };

constexpr ImageMatType ImageMatType_Make(ImageMatDepth depth, int channels) { return depth | (channels - 1) << 3; }
constexpr ImageMatDepth ImageMatType_Depth(ImageMatType type) { return static_cast<ImageMatDepth>(type & 7); }
constexpr int ImageMatType_Channels(ImageMatType type) { return static_cast<int>(type >> 3 & 3) + 1; }
constexpr int ImageMatType_ElementSize(ImageMatType type) { return std::array{1, 1, 2, 2, 4, 4, 8, 2}[type & 7]; }
constexpr int ImageMatType_PixelSize(ImageMatType type) {
  return ImageMatType_Channels(type) * ImageMatType_ElementSize(type);
}
constexpr bool ImageMatType_Equal(ImageMatType a, ImageMatType b) { return ((a ^ b) & 31) == 0; }

inline constexpr ImageMatType IMT_U8C1 = ImageMatType_Make(IMD_U8, 1);
inline constexpr ImageMatType IMT_U8C2 = ImageMatType_Make(IMD_U8, 2);
inline constexpr ImageMatType IMT_U8C3 = ImageMatType_Make(IMD_U8, 3);
inline constexpr ImageMatType IMT_U8C4 = ImageMatType_Make(IMD_U8, 4);
inline constexpr ImageMatType IMT_U16C1 = ImageMatType_Make(IMD_U16, 1);
inline constexpr ImageMatType IMT_S16C1 = ImageMatType_Make(IMD_S16, 1);
inline constexpr ImageMatType IMT_S32C1 = ImageMatType_Make(IMD_S32, 1);
inline constexpr ImageMatType IMT_F32C1 = ImageMatType_Make(IMD_F32, 1);
inline constexpr ImageMatType IMT_F64C1 = ImageMatType_Make(IMD_F64, 1);

/// One value per channel.
using Scalar = std::array<double, 4>;

/// Copying a header shares its pixels (ImageMat_Assign) and destroying it lets go of them (ImageMat_Release). Headers
/// that share a block may live on different threads.
struct ImageMat {
  int32_t i32Rows = 0;
  int32_t i32Cols = 0;
  int32_t i32Step = 0;  ///< bytes from one row to the next
  uint8_t* pData = nullptr;
  Result lStatus = POK;  ///< PERR_NO_MEMORY after a failed allocation, PERR_INVALID_ARG after a bad view
  ImageMatType u32Type = 32;
  uint8_t* pDataStart = nullptr;  ///< the block, also in a view of a rectangle
  uint8_t* pDataEnd = nullptr;    ///< the end of the last row's pixels
  uint8_t* pDataLimit = nullptr;  ///< the end of the pixel area
  int32_t* pRefCount = nullptr;   ///< null when the pixels are not ours

  ImageMat() = default;
  ImageMat(const ImageMat& other);
  ImageMat& operator=(const ImageMat& other);
  ~ImageMat();

  bool empty() const { return !pData || i32Rows <= 0 || i32Cols <= 0; }
  Size size() const { return {i32Cols, i32Rows}; }
  int channels() const { return ImageMatType_Channels(u32Type); }
  int pixelSize() const { return ImageMatType_PixelSize(u32Type); }

  /// The rows as elements of T: a three-channel 8-bit matrix is cols wide as Pixel3, and 3 * cols wide as uint8_t.
  template <typename T = uint8_t>
  View<T> view() {
    return View<uint8_t>{pData, pData ? i32Cols * pixelSize() : 0, pData ? i32Rows : 0, i32Step}.as<T>();
  }
  template <typename T = uint8_t>
  ConstView<T> view() const {
    return const_cast<ImageMat*>(this)->view<T>();
  }
};

/// Makes `mat` a packed matrix of uninitialised pixels; one that already has this size and type is kept as it is.
/// PERR_NO_MEMORY, also left in lStatus, without memory or for a negative or overflowing size.
[[nodiscard]] Result ImageMat_Create(ImageMat& mat, int rows, int cols, ImageMatType type);

[[nodiscard]] inline Result ImageMat_CreateFromSize(ImageMat& mat, Size size, ImageMatType type) {
  return ImageMat_Create(mat, size.height, size.width, type);
}

/// Empties the header, keeping its type and status. The last holder of a block frees it.
void ImageMat_Release(ImageMat& mat);

/// Makes `dst` share the pixels of `src`, and clears its status.
void ImageMat_Assign(ImageMat& dst, const ImageMat& src);

/// Copies the pixels into `dst`, created as needed. An empty source empties it.
[[nodiscard]] Result ImageMat_CopyTo(const ImageMat& src, ImageMat& dst);

/// Sets every pixel, and clears the status.
void ImageMat_SetTo(ImageMat& mat, const Scalar& scalar);

/// Writes one pixel. Integer depths keep the low bytes of the truncated value, so 300 gives 44 in 8 bits.
void ImageMat_ScalarToRaw(const Scalar& scalar, void* pixel, ImageMatType type);

/// See base/border.h for the patterns.
enum ImageMatBorder : uint32_t { IMB_CONSTANT, IMB_REPLICATE, IMB_REFLECT, IMB_WRAP, IMB_REFLECT_101 };

/// The index that `position` reads in a row of `length`; -1 outside a constant border.
int ImageMat_BorderInterpolate(int position, int length, ImageMatBorder border);

/// Makes `dst`, which shares no pixels with `src`, the source within a border. PERR_INVALID_ARG for a negative width.
[[nodiscard]] Result ImageMat_CopyMakeBorder(const ImageMat& src, ImageMat& dst, int top, int bottom, int left,
                                             int right, ImageMatBorder border, const Scalar& scalar = {});

/// A midpoint circle or disc, clipped to the matrix. A radius below 1 draws nothing.
void ImageMat_DrawCircle(ImageMat& mat, Point center, int radius, const Scalar& color, bool fill);

}  // namespace zeph
