// Warping a plane through a homography. The transform is evaluated at the corners of square tiles only, about 11 to 22
// along the longer side, and interpolated between them in sixteenths of a pixel.
#pragma once

#include "base/task_pool.h"
#include "calib/geometry/mat3.h"
#include "engine/image/image_mat.h"
#include "platform/memory.h"

namespace zeph {

enum class WarpSampling {
  kNearest = 1,  ///< the sample at the integer part of the position
  kBilinear = 2,
};

/// How many pixels may be read beyond each side of a source that is a view into a larger plane.
struct WarpBorder {
  int left = 0;
  int top = 0;
  int right = 0;
  int bottom = 0;
};

/// dst(p) = src(transform^-1 * p), for GRAY, GRAY32 (nearest only), even-sized NV12 and NV21, and SP420_ALT (bilinear
/// only: nearest writes nothing). Pixels keep their values where the position or its right or lower neighbour lies
/// outside the source, and in tiles that the transform turns over. A transform within half a pixel of a whole-pixel
/// shift is done by PlaneImage_Copy or PlaneImage_CopyRect, whose code is returned. PERR_INVALID_ARG for other formats,
/// and for images that differ in format or size or share their pixels.
Result Rectify_WarpPerspective(TaskPool* pool, const PlaneImage& src, const PlaneImage& dst, const Mat3D& transform,
                               WarpSampling sampling, const WarpBorder& border = {});

/// dst(p) = src(homography * p), and 0 where that lies outside.
Result Rectify_WarpGray(TaskPool* pool, ConstView<uint8_t> src, View<uint8_t> dst, const Mat3D& homography,
                        WarpSampling sampling);
Result Rectify_WarpPlane32(TaskPool* pool, ConstView<int32_t> src, View<int32_t> dst, const Mat3D& homography,
                           WarpSampling sampling);

/// dst(p) = src(homography^-1 * p), bilinear, with the source continued by a border rule. `dst` is not cleared first.
/// PERR_NO_MEMORY also when the homography asks for an impossibly wide border.
Result Rectify_WarpGrayPadded(TaskPool* pool, MemMgr* memory, ConstView<uint8_t> src, View<uint8_t> dst,
                              const Mat3D& homography, ImageMatBorder border, const Scalar& borderValue = {});

/// The box of the image's corners under homography^-1, rounded; it saturates.
Rect Rectify_GetWarpedBounds(const Mat3D& homography, Size image);

/// How far such a box reaches outside the image, plus two pixels for bilinear neighbours; never negative.
int Rectify_GetWarpMargin(Size image, const Rect& bounds);

/// Bytes of work memory to set aside for a warp.
int Rectify_GetWarpBufferSize(Size image);

/// ImageMat_Invert3x3 on values.
Mat3D Rectify_InvertHomography(Mat3D homography);

}  // namespace zeph
