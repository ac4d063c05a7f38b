// Working images that are kept as PlaneImage descriptors rather than as matrices.
#pragma once

#include "base/owners.h"
#include "base/plane_image.h"

namespace zeph {

/// A descriptor together with the one block that holds its planes.
struct OwnedImage : PlaneImage {
  OwnedImage() : PlaneImage{} {}
  OwnedImage(OwnedImage&& other) noexcept : OwnedImage() { *this = std::move(other); }
  OwnedImage& operator=(OwnedImage&& other) noexcept {
    block = std::move(other.block);
    static_cast<PlaneImage&>(*this) = std::exchange(static_cast<PlaneImage&>(other), {});
    return *this;
  }

  bool empty() const { return !pPlane[0]; }
  void reset() { *this = {}; }

  Buffer<uint8_t> block;
};

/// Allocates NV12, NV21, I420, YV12 or GRAY (else PERR_UNSUPPORTED) with the width rounded up to a multiple of 4 as
/// its pitch. An odd height gets room for a last chroma row. After a failure `image` has no planes.
[[nodiscard]] Result PlaneImage_Alloc(MemMgr* memory, int width, int height, uint32_t format, OwnedImage& image);

/// Copies between images of one size and format (else PERR_INVALID_ARG), each at its own pitches. Handles BGR24, RGB24
/// and the formats of PlaneImage_CopyRect (else PERR_UNSUPPORTED).
Result PlaneImage_Copy(const PlaneImage& dst, const PlaneImage& src);

/// Copies a rectangle to one of the same size; both lie inside their images (else PERR_INVALID_ARG). Handles GRAY,
/// GRAY32, YUYV, YUYV_ALT, I420, I422H, NV12, NV21, SP422 and SP422_ALT (else PERR_UNSUPPORTED).
Result PlaneImage_CopyRect(const PlaneImage& dst, const Rect& dstRect, const PlaneImage& src, const Rect& srcRect);

}  // namespace zeph
