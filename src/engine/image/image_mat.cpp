/*
 * Manages headers over shared pixel blocks, and fills, copies, borders and draws on them. A block
 * is one allocation with the pixels first and the holder count behind them, so freeing it ends
 * both. Headers join a block through ImageMat_Assign and leave it through ImageMat_Release, which
 * the copy operations and the destructor use too. The drawing and filling functions convert a
 * colour to the bytes of one pixel once, and then stamp these along clipped rows.
 */
#include "engine/image/image_mat.h"

#include <atomic>
#include <cstring>

#include "base/border.h"
#include "base/numeric.h"
#include "platform/memory.h"

namespace zeph {
namespace {

/// One pixel of any type, ready to be stamped along a row.
class RawPixel {
 public:
  RawPixel(const Scalar& scalar, ImageMatType type) : size_(ImageMatType_PixelSize(type)) {
    ImageMat_ScalarToRaw(scalar, bytes_.data(), type);
    // Looks at the bytes in use only. A grey of 128 in three 8-bit channels is uniform, so whole
    // runs of it can be set with a single call.
    uniform_ = std::all_of(bytes_.begin(), bytes_.begin() + size_, [&](uint8_t byte) { return byte == bytes_[0]; });
  }

  // Columns count pixels, not bytes, and `end` is exclusive. An empty or inverted range writes
  // nothing, which the clipping in ImageMat_DrawCircle relies on.
  void fill(uint8_t* row, int64_t begin, int64_t end) const {
    if (begin >= end) return;
    if (uniform_) return PMemSet(row + begin * size_, bytes_[0], (end - begin) * size_);
    for (int64_t x = begin; x < end; ++x) std::memcpy(row + x * size_, bytes_.data(), size_);
  }

 private:
  std::array<uint8_t, sizeof(Scalar)> bytes_{};
  int size_;
  bool uniform_;
};

template <typename T>
void StoreChannels(const Scalar& scalar, void* pixel, int channels) {
  std::array<T, 4> values;
  std::ranges::transform(scalar, values.begin(), [](double value) {
    // Goes through 32 bits first, so that the narrowing keeps the low bytes: -1 gives 255 in 8
    // bits. That is also the pattern of a signed -1, so signed depths can share the unsigned
    // types.
    if constexpr (std::is_integral_v<T>) return static_cast<T>(SaturateCast<int32_t>(value));
    return static_cast<T>(value);
  });
  std::memcpy(pixel, values.data(), channels * sizeof(T));
}

Result FailCreation(ImageMat& mat) { return mat.lStatus = PERR_NO_MEMORY; }

}  // namespace

ImageMat::ImageMat(const ImageMat& other) { ImageMat_Assign(*this, other); }

ImageMat& ImageMat::operator=(const ImageMat& other) {
  ImageMat_Assign(*this, other);
  return *this;
}

ImageMat::~ImageMat() { ImageMat_Release(*this); }

Result ImageMat_Create(ImageMat& mat, int rows, int cols, ImageMatType type) {
  // A matrix that is kept also keeps its block, so other headers on that block see whatever is
  // written next.
  if (mat.pData && mat.size() == Size{cols, rows} && ImageMatType_Equal(mat.u32Type, type)) return POK;
  ImageMat_Release(mat);
  mat.u32Type = type;
  const int64_t step = int64_t{cols} * ImageMatType_PixelSize(type);
  // In 64 bits neither product can overflow before it is compared: 50000 x 50000 bytes make
  // 2500000000, above INT32_MAX, and fail here.
  if (rows < 0 || cols < 0 || step > INT32_MAX || step * rows > INT32_MAX) return FailCreation(mat);
  mat.i32Rows = rows;
  mat.i32Cols = cols;
  mat.i32Step = static_cast<int32_t>(step);

  const size_t area = step * rows;
  // A matrix without area is a success: it has its dimensions but no block and no count.
  if (area == 0) return POK;
  // The count needs its own alignment: 10 bytes of pixels put it at offset 12, in an allocation of
  // 16.
  const size_t countOffset = AlignUp(area, sizeof(int32_t));
  auto* block = static_cast<uint8_t*>(PMemAlloc(nullptr, countOffset + sizeof(int32_t)));
  if (!block) return FailCreation(mat);
  mat.pData = mat.pDataStart = block;
  mat.pDataEnd = mat.pDataLimit = block + area;
  mat.pRefCount = new (block + countOffset) int32_t{1};
  return POK;
}

void ImageMat_Release(ImageMat& mat) {
  // The decrement is atomic, so just one of several threads sees the count reach 0 and frees the
  // block. It frees from `pDataStart`, because `pData` may point inside the block.
  if (mat.pRefCount && --std::atomic_ref(*mat.pRefCount) == 0) PMemFree(nullptr, mat.pDataStart);
  mat.i32Rows = mat.i32Cols = mat.i32Step = 0;
  mat.pData = mat.pDataStart = mat.pDataEnd = mat.pDataLimit = nullptr;
  mat.pRefCount = nullptr;
}

void ImageMat_Assign(ImageMat& dst, const ImageMat& src) {
  // Without this, the release below would empty the source before its fields are read.
  if (&dst == &src) return;
  // The new holder is counted before the old block is let go. If both headers already share a
  // block with a count of 2, it goes to 3 and back to 2.
  if (src.pRefCount) ++std::atomic_ref(*src.pRefCount);
  ImageMat_Release(dst);
  dst.i32Rows = src.i32Rows;
  dst.i32Cols = src.i32Cols;
  dst.i32Step = src.i32Step;
  dst.pData = src.pData;
  dst.lStatus = POK;
  dst.u32Type = src.u32Type;
  dst.pDataStart = src.pDataStart;
  dst.pDataEnd = src.pDataEnd;
  dst.pDataLimit = src.pDataLimit;
  dst.pRefCount = src.pRefCount;
}

Result ImageMat_CopyTo(const ImageMat& src, ImageMat& dst) {
  if (src.empty()) {
    ImageMat_Release(dst);
    return POK;
  }
  RETURN_IF_FAILED(ImageMat_CreateFromSize(dst, src.size(), src.u32Type));
  View_Copy(src.view(), dst.view());
  return POK;
}

void ImageMat_SetTo(ImageMat& mat, const Scalar& scalar) {
  mat.lStatus = POK;
  const RawPixel pixel(scalar, mat.u32Type);
  const View<uint8_t> bytes = mat.view();
  // Goes row by row, since a view of a rectangle has other pixels between its rows. The view's
  // width is in bytes, hence the column count from the header.
  for (int y = 0; y < bytes.height; ++y) pixel.fill(bytes.row(y), 0, mat.i32Cols);
}

void ImageMat_ScalarToRaw(const Scalar& scalar, void* pixel, ImageMatType type) {
  const int channels = ImageMatType_Channels(type);
  switch (ImageMatType_Depth(type)) {
    case IMD_U8:
    case IMD_S8:
      return StoreChannels<uint8_t>(scalar, pixel, channels);
    case IMD_U16:
    case IMD_S16:
      return StoreChannels<uint16_t>(scalar, pixel, channels);
    case IMD_S32:
      return StoreChannels<int32_t>(scalar, pixel, channels);
    case IMD_F32:
      return StoreChannels<float>(scalar, pixel, channels);
    case IMD_F64:
      return StoreChannels<double>(scalar, pixel, channels);
    case IMD_OPAQUE16:
      // Nothing is written for this depth, so a RawPixel of it keeps its initial zeros.
      return;
  }
}

int ImageMat_BorderInterpolate(int position, int length, ImageMatBorder border) {
  if (position >= 0 && position < length) return position;
  switch (border) {
    case IMB_CONSTANT:
      return -1;
    case IMB_REPLICATE:
      return Border_Replicate(position, length);
    case IMB_REFLECT:
      return Border_Reflect(position, length);
    case IMB_WRAP:
      return Border_Wrap(position, length);
    case IMB_REFLECT_101:
      return Border_Reflect101(position, length);
  }
  return position;
}

Result ImageMat_CopyMakeBorder(const ImageMat& src, ImageMat& dst, int top, int bottom, int left, int right,
                               ImageMatBorder border, const Scalar& scalar) {
  if (std::min({top, bottom, left, right}) < 0 || border > IMB_REFLECT_101) return PERR_INVALID_ARG;
  const int64_t rows = int64_t{src.i32Rows} + top + bottom, cols = int64_t{src.i32Cols} + left + right;
  // Checks the dimensions before they are narrowed to int; the size in bytes is left to
  // ImageMat_Create.
  if (std::max(rows, cols) > INT32_MAX) return FailCreation(dst);
  RETURN_IF_FAILED(ImageMat_Create(dst, static_cast<int>(rows), static_cast<int>(cols), src.u32Type));
  if (dst.empty()) return POK;

  const RawPixel constant(scalar, src.u32Type);
  const size_t pixelSize = src.pixelSize();
  for (int y = 0; y < dst.i32Rows; ++y) {
    uint8_t* out = dst.view().row(y);
    // An empty source has no pixel to repeat, so the whole destination takes the constant,
    // whatever the border.
    const int sourceY = src.empty() ? -1 : ImageMat_BorderInterpolate(y - top, src.i32Rows, border);
    if (sourceY < 0) {
      constant.fill(out, 0, dst.i32Cols);
      continue;
    }
    const uint8_t* in = src.view().row(sourceY);
    std::memmove(out + left * pixelSize, in, src.i32Cols * pixelSize);
    // With 2 columns on the left, 5 in the source and 3 on the right, the margins are columns 0 to
    // 1 and 7 to 9.
    for (const RowRange margin : {RowRange{0, left}, RowRange{left + src.i32Cols, dst.i32Cols}}) {
      if (border == IMB_CONSTANT) {
        constant.fill(out, margin.begin, margin.end);
        continue;
      }
      for (int x = margin.begin; x < margin.end; ++x) {
        const int sourceX = ImageMat_BorderInterpolate(x - left, src.i32Cols, border);
        std::memcpy(out + x * pixelSize, in + sourceX * pixelSize, pixelSize);
      }
    }
  }
  return POK;
}

void ImageMat_DrawCircle(ImageMat& mat, Point center, int radius, const Scalar& color, bool fill) {
  if (radius < 1 || mat.empty()) return;
  const RawPixel pixel(color, mat.u32Type);
  // Takes an inclusive last column and clips the run to the matrix. The 64-bit coordinates keep a
  // centre plus or minus a large radius from overflowing.
  const auto drawRun = [&](int64_t y, int64_t first, int64_t last) {
    if (y < 0 || y >= mat.i32Rows) return;
    pixel.fill(mat.view().row(static_cast<int>(y)), std::max<int64_t>(first, 0),
               std::min<int64_t>(last + 1, mat.i32Cols));
  };
  const auto drawChords = [&](int64_t halfWidth, int64_t distance) {
    const int64_t first = center.x - halfWidth, last = center.x + halfWidth;
    for (const int64_t y : {center.y - distance, center.y + distance}) {
      // An outline needs only the two ends of the chord; a disc fills everything between them.
      drawRun(y, first, fill ? last : first);
      drawRun(y, last, last);
    }
  };

  int64_t error = 0;
  // Walks one eighth of the circle; swapping the two offsets in the second call covers the rest.
  for (int64_t dx = radius, dy = 0; dx >= dy;) {
    drawChords(dx, dy);
    drawChords(dy, dx);
    // `error` stays equal to dx * dx + dy * dy - radius * radius, updated by differences of
    // squares. For radius 3 it runs 0, -4, -1 at the offsets (3, 0), (2, 1) and (2, 2), then dy
    // passes dx and the loop ends.
    error += 2 * dy++ + 1;
    if (error > 0) error -= 2 * dx-- - 1;
  }
}

}  // namespace zeph
