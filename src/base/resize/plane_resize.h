// Single-threaded resizers of 8-bit planes and 4:2:0 images, on the sampling rule of base/resize/resize_rows.h.
//
// They allocate nothing: `work` is the caller's scratch, of at least the stated size. Results: PRIM_ERR_NULL for a null
// work buffer, image or plane; PRIM_ERR_IMAGE for too small a work buffer, or a source that is empty or wider than
// 65536 pixels. A failure, and a destination without pixels, write nothing.
#pragma once

#include <span>

#include "base/plane_image.h"
#include "base/result.h"

namespace zeph {

/// Work sizes, in 16-bit elements.
constexpr size_t ImgResize_PlaneWorkSize(int dstWidth) { return size_t{5} * std::max(dstWidth, 0); }
constexpr size_t ImgResize_ImageWorkSize(int dstWidth) { return size_t{6} * std::max(dstWidth, 0); }

/// Bilinear at half-pixel centres, truncated. Needs ImgResize_PlaneWorkSize.
int32_t ImgResize_PlaneBilinear(std::span<uint16_t> work, ConstView<uint8_t> src, View<uint8_t> dst);

/// NV21 or NV12; the format codes are not read, so the pairs keep their order. Luma is bilinear and chroma is point
/// sampled. A chroma pitch of 0 stands for the luma pitch. Needs ImgResize_ImageWorkSize.
int32_t ImgResize_SemiPlanarBilinear(std::span<uint16_t> work, const PlaneImage* src, const PlaneImage* dst);

/// The same with the nearest luma sample.
int32_t ImgResize_SemiPlanarNearest(std::span<uint16_t> work, const PlaneImage* src, const PlaneImage* dst);

/// The same as ImgResize_SemiPlanarBilinear for I420 or YV12. A chroma pitch of 0 stands for half the luma pitch.
int32_t ImgResize_PlanarBilinear420(std::span<uint16_t> work, const PlaneImage* src, const PlaneImage* dst);

/// Some destination rows of the resizers above, for GRAY and for NV21, where they start at an even row.
int32_t ImgResize_GrayBilinearStripe(std::span<uint16_t> work, const PlaneImage& src, const PlaneImage& dst,
                                     RowRange rows);
int32_t ImgResize_GrayNearestStripe(std::span<uint16_t> work, const PlaneImage& src, const PlaneImage& dst,
                                    RowRange rows);
int32_t ImgResize_SemiPlanarBilinearStripe(std::span<uint16_t> work, const PlaneImage& src, const PlaneImage& dst,
                                           RowRange rows);
int32_t ImgResize_SemiPlanarNearestStripe(std::span<uint16_t> work, const PlaneImage& src, const PlaneImage& dst,
                                          RowRange rows);

/// Resize and split the chroma pairs, which are point sampled from the corner. All sides exceed 2 pixels (else
/// PRIM_ERR_IMAGE). Both need ImgResize_PlaneWorkSize, the first one dstWidth / 2 elements more.
int32_t ImgResize_NV21ToI420(std::span<uint16_t> work, const PlaneImage& src, const PlaneImage& dst);
int32_t ImgResize_NV12ToI420(std::span<uint16_t> work, const PlaneImage& src, const PlaneImage& dst);

}  // namespace zeph
