/*
 * Fills PlaneImage descriptors and ImageMat headers so that they point at existing pixels. The
 * descriptor functions go through Describe for the format, size and first plane, and add a second
 * plane where the format has one. The matrix functions build a complete header in a local variable
 * and then assign it, keeping the target's status.
 */
#include "engine/image/mat_views.h"

namespace zeph {
namespace {

void SetPlane(PlaneImage& image, int index, ConstView<uint8_t> plane) {
  // The descriptor's pointer is not const, so constness is lost here and whoever uses the image
  // must respect it.
  image.pPlane[index] = const_cast<uint8_t*>(plane.data);
  image.i32Pitch[index] = static_cast<int32_t>(plane.pitch);
}

void Describe(PlaneImage& image, uint32_t format, Size size, ConstView<uint8_t> firstPlane) {
  image.u32Format = format;
  image.i32Width = size.width;
  image.i32Height = size.height;
  SetPlane(image, 0, firstPlane);
}

void AssignKeepingStatus(ImageMat& dst, const ImageMat& src) {
  // Saved and written back around the assignment, so a status already recorded in the target
  // survives it.
  const Result status = dst.lStatus;
  ImageMat_Assign(dst, src);
  dst.lStatus = status;
}

}  // namespace

void ImageMat_ToGrayImage(PlaneImage& image, const ImageMat& mat) {
  Describe(image, PIXEL_GRAY, mat.size(), mat.view());
}

void ImageMat_ToBGR24Image(PlaneImage& image, const ImageMat& mat) {
  Describe(image, PIXEL_BGR24, mat.size(), mat.view());
}

void PlaneImage_InitGray(PlaneImage& image, ConstView<uint8_t> plane) {
  Describe(image, PIXEL_GRAY, plane.size(), plane);
}

void PlaneImage_InitBGR24(PlaneImage& image, ConstView<Pixel3> plane) {
  Describe(image, PIXEL_BGR24, plane.size(), plane.as<uint8_t>());
}

void PlaneImage_InitTwoPlane(PlaneImage& image, ConstView<uint8_t> luma, ConstView<uint8_t> chroma) {
  Describe(image, PIXEL_SP420_ALT, luma.size(), luma);
  SetPlane(image, 1, chroma);
}

void PlaneImage_InitNV21(PlaneImage& image, ConstView<uint8_t> luma, ConstView<uint8_t> chroma) {
  Describe(image, PIXEL_NV21, luma.size(), luma);
  SetPlane(image, 1, chroma);
}

void ImageMat_InitWithData(ImageMat& mat, void* data, int cols, int rows, int step, ImageMatType type) {
  // Computed in 64 bits, since columns times pixel size can exceed an int; the pitch is checked
  // against INT32_MAX before it is narrowed.
  const int64_t rowBytes = int64_t{cols} * ImageMatType_PixelSize(type);
  const int64_t pitch = step == 0 ? rowBytes : step;
  const bool stepFits = pitch >= rowBytes && pitch <= INT32_MAX && pitch % ImageMatType_ElementSize(type) == 0;
  ImageMat header;
  header.u32Type = type;
  if (stepFits && rows >= 0 && cols >= 0) {
    header.i32Rows = rows;
    header.i32Cols = cols;
    header.i32Step = static_cast<int32_t>(pitch);
    header.pData = header.pDataStart = header.pDataEnd = header.pDataLimit = static_cast<uint8_t*>(data);
  }
  // An empty header has no last row to measure. With 4 rows of 30 bytes at a step of 32, the limit
  // lies 128 bytes in, and the end 3 * 32 + 30 = 126.
  if (!header.empty()) {
    header.pDataLimit += pitch * rows;
    header.pDataEnd += pitch * (rows - 1) + rowBytes;
  }
  AssignKeepingStatus(mat, header);
}

void ImageMat_InitRoi(ImageMat& dst, const ImageMat& src, int x, int y, int width, int height) {
  ImageMat part = src;
  // Subtracting the offset from the source size, rather than adding it to the width, cannot
  // overflow once x and y are known not to be negative.
  const bool inside = x >= 0 && y >= 0 && width <= src.i32Cols - x && height <= src.i32Rows - y;
  if (inside && width >= 1 && height >= 1 && src.pData) {
    part.i32Rows = height;
    part.i32Cols = width;
    // With a step of 100 and one-byte pixels, x = 10 and y = 2 start 210 bytes in. The step, type,
    // pDataStart and pDataLimit stay those of the source.
    part.pData += int64_t{y} * src.i32Step + int64_t{x} * src.pixelSize();
    part.pDataEnd = part.pData + int64_t{height - 1} * src.i32Step + int64_t{width} * src.pixelSize();
  } else {
    ImageMat_Release(part);
  }
  AssignKeepingStatus(dst, part);
}

}  // namespace zeph
