// Headers and descriptors over pixels that somebody else owns. Nothing here copies a pixel.
#pragma once

#include "engine/image/image_mat.h"
#include "zephlens.h"

namespace zeph {

/// These set the format, the size and the planes that they name, and leave the rest of the descriptor alone.
void ImageMat_ToGrayImage(PlaneImage& image, const ImageMat& mat);
void ImageMat_ToBGR24Image(PlaneImage& image, const ImageMat& mat);
void PlaneImage_InitGray(PlaneImage& image, ConstView<uint8_t> plane);
void PlaneImage_InitBGR24(PlaneImage& image, ConstView<Pixel3> plane);

/// SP420_ALT (full chroma) and NV21. The size is that of `luma`; of `chroma` only the pointer and the pitch are read.
void PlaneImage_InitTwoPlane(PlaneImage& image, ConstView<uint8_t> luma, ConstView<uint8_t> chroma);
void PlaneImage_InitNV21(PlaneImage& image, ConstView<uint8_t> luma, ConstView<uint8_t> chroma);

/// Makes `mat` a header over `data`; a step of 0 means packed rows. A step below the row's bytes, or not a multiple of
/// the element size, leaves it empty. The status stays as it is.
void ImageMat_InitWithData(ImageMat& mat, void* data, int cols, int rows, int step, ImageMatType type);

/// A header over a plane of pixels made of bytes, one channel each. Over a constant plane it must only be read.
template <typename T>
ImageMat ImageMat_HeaderOver(View<T> plane) {
  static_assert(alignof(T) == 1);
  ImageMat mat;
  ImageMat_InitWithData(mat, const_cast<std::remove_const_t<T>*>(plane.data), plane.width, plane.height,
                        static_cast<int>(plane.pitch), ImageMatType_Make(IMD_U8, sizeof(T)));
  return mat;
}

/// Makes `dst`, which may be `src`, share a rectangle of `src`. One that is empty or reaches outside leaves `dst`
/// empty. The status stays as it is.
void ImageMat_InitRoi(ImageMat& dst, const ImageMat& src, int x, int y, int width, int height);

}  // namespace zeph
