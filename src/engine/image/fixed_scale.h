// Reductions by 2 and 4 and enlargements by 2, in row bands. Means are rounded half up.
//
// The caller sizes `dst`, and all of it is written: where it reaches beyond the scaled source, the source's edge
// samples repeat. `dst` shares no pixels with `src`. An empty plane on either side does nothing.
#pragma once

#include "base/task_pool.h"
#include "engine/image/image_mat.h"

namespace zeph {

/// The mean of each 2 x 2 block.
void ImgPlane_Downscale2xU8(TaskPool* pool, ConstView<uint8_t> src, View<uint8_t> dst);
void ImgPlane_Downscale2xU16(TaskPool* pool, ConstView<uint16_t> src, View<uint16_t> dst);
void ImgPlane_Downscale2xUV(TaskPool* pool, ConstView<Pixel2> src, View<Pixel2> dst);

/// The mean of each 4 x 4 block.
void ImgPlane_Downscale4xU8(TaskPool* pool, ConstView<uint8_t> src, View<uint8_t> dst);

/// The mean of the central 2 x 2 pairs of each 4 x 4 block.
void ImgPlane_Downscale4xUV(TaskPool* pool, ConstView<Pixel2> src, View<Pixel2> dst);

/// dst(x, y) = src(2x, 2y).
void ImgPlane_Decimate2xU8(ConstView<uint8_t> src, View<uint8_t> dst);

/// Bilinear at half-pixel centres: the four nearest samples weigh 9, 3, 3 and 1.
void ImgPlane_Upscale2xU8(TaskPool* pool, ConstView<uint8_t> src, View<uint8_t> dst);

/// Bilinear from the corner: dst(2x, 2y) = src(x, y), and the pairs between are the means of their neighbours.
void ImgPlane_Upscale2xUV(TaskPool* pool, ConstView<Pixel2> src, View<Pixel2> dst);

inline void ImageMat_Downscale4xU8(TaskPool* pool, const ImageMat& src, ImageMat& dst) {
  ImgPlane_Downscale4xU8(pool, src.view(), dst.view());
}
inline void ImageMat_Downscale4xUV(TaskPool* pool, const ImageMat& src, ImageMat& dst) {
  ImgPlane_Downscale4xUV(pool, src.view<Pixel2>(), dst.view<Pixel2>());
}
inline void ImageMat_Downscale2xUV(TaskPool* pool, const ImageMat& src, ImageMat& dst) {
  ImgPlane_Downscale2xUV(pool, src.view<Pixel2>(), dst.view<Pixel2>());
}

}  // namespace zeph
