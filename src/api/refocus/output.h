// The last step of a refocus: the finished picture reaches the caller's destination, cropped or resized.
#pragma once

#include "api/blob/disparity_blob.h"
#include "api/session.h"

namespace zeph {

/// Whether the blob asks for a crop.
constexpr bool ZEPH_HasHdrRect(const DisparityBlobHeader& header) {
  const Rect& rect = header.rtHDR;
  return rect.left > 0 || rect.top > 0 || rect.right != 0 || rect.bottom > 0;
}

/// Shrinks `rect` toward its top left corner to the aspect ratio of `aspect`, whose sides are positive. A new height is
/// a multiple of 2, a new width a multiple of 8.
Rect ZEPH_FitRectToAspect(Rect rect, Size aspect);

/// Whether the resizer can take `from` to `to`: it needs 5 pixels on every side, unless it only copies.
constexpr bool ZEPH_CanResize(Size from, Size to) {
  return from == to || std::min({from.width, from.height, to.width, to.height}) >= 5;
}

/// Resizes the blob's HDR rectangle of `picture`, which has the size of the source, into `destination`. The rectangle
/// is limited to the picture; when too little is left of it, the whole picture is taken and the result is
/// PERR_INVALID_ARG.
Result ZEPH_CropResizeOutput(const VozirevSession& session, const PlaneImage& picture, const PlaneImage& destination,
                             const DisparityBlobHeader& header);

}  // namespace zeph
