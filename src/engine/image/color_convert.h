// Colour conversions in row bands. A null pool means the calling thread; the bytes are the same either way.
#pragma once

#include "base/plane_image.h"
#include "base/task_pool.h"
#include "engine/image/owned_image.h"

namespace zeph {

/// The kernels of base/convert/convert.h, with their rules and their (negative) result codes.
Result PlaneImage_BGR24ToYUYV(TaskPool* pool, const PlaneImage& src, const PlaneImage& dst);
Result PlaneImage_BGR24ToNV21(TaskPool* pool, const PlaneImage& src, const PlaneImage& dst);
Result PlaneImage_RGB24ToNV21(TaskPool* pool, const PlaneImage& src, const PlaneImage& dst);
Result PlaneImage_NV21ToBGR24(TaskPool* pool, const PlaneImage& src, const PlaneImage& dst);
Result PlaneImage_NV21ToRGB24(TaskPool* pool, const PlaneImage& src, const PlaneImage& dst);

/// Our own images have room for the chroma of an odd last column and row, so these write it too.
Result PlaneImage_BGR24ToNV21(TaskPool* pool, const PlaneImage& src, const OwnedImage& dst);
Result PlaneImage_RGB24ToNV21(TaskPool* pool, const PlaneImage& src, const OwnedImage& dst);

/// From luma and one chroma pair per pixel (V, U in the first, U, V in the second), rounded, over the area that the
/// three planes have in common.
void ImgPlane_YVUFullToBGR24(TaskPool* pool, ConstView<uint8_t> luma, ConstView<Pixel2> chroma, View<Pixel3> dst);
void ImgPlane_YUVFullToBGR24(TaskPool* pool, ConstView<uint8_t> luma, ConstView<Pixel2> chroma, View<Pixel3> dst);

}  // namespace zeph
