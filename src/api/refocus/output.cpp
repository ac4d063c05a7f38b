/*
 * Resizes the HDR rectangle of a finished picture into the destination without copying pixels
 * first. The rectangle is halved for a reduced picture, clipped to it and then trimmed to the
 * destination's shape. The crop is only a shifted view of the same planes, so the picture must
 * stay alive until the resizer returns.
 */
#include "api/refocus/output.h"

#include "engine/drivers/yuv_resize.h"

namespace zeph {
namespace {

/// A two-plane image over the pixels of `rect`. Its chroma starts at the pair that holds the corner.
PlaneImage CropOf(PlaneImage image, const Rect& rect) {
  image.pPlane[0] += ptrdiff_t{rect.top} * image.i32Pitch[0] + rect.left;
  // With a left edge of 7 the luma starts at byte 7 and the chroma at byte 6.
  image.pPlane[1] += ptrdiff_t{rect.top / 2} * image.i32Pitch[1] + rect.left / 2 * 2;
  image.i32Width = Rect_Width(rect);
  image.i32Height = Rect_Height(rect);
  return image;
}

}  // namespace

Rect ZEPH_FitRectToAspect(Rect rect, Size aspect) {
  const int64_t byWidth = int64_t{Rect_Width(rect)} * aspect.height;
  const int64_t byHeight = int64_t{Rect_Height(rect)} * aspect.width;
  // Cross products compare the two ratios without division, in 64 bits so that they cannot
  // overflow. A 4000x3000 rectangle for 1920x1080 gives 4320000 against 5760000, so the height
  // shrinks to 4320000 / 1920 = 2250.
  if (byWidth <= byHeight) {
    rect.bottom = rect.top + static_cast<int32_t>(byWidth / aspect.width / 2 * 2);
  } else {
    rect.right = rect.left + static_cast<int32_t>(byHeight / aspect.height / 8 * 8);
  }
  return rect;
}

Result ZEPH_CropResizeOutput(const VozirevSession& session, const PlaneImage& picture, const PlaneImage& destination,
                             const DisparityBlobHeader& header) {
  Rect rect = header.rtHDR;
  if (header.isReduced(picture)) rect = {rect.left / 2, rect.top / 2, rect.right / 2, rect.bottom / 2};
  rect = ZEPH_FitRectToAspect(Rect_Clip(rect, PlaneImage_Size(picture)), PlaneImage_Size(destination));

  const bool usable = ZEPH_CanResize({Rect_Width(rect), Rect_Height(rect)}, PlaneImage_Size(destination));
  const PlaneImage part = usable ? CropOf(picture, rect) : picture;
  RETURN_IF_FAILED(VLMZPH_ResizeYUV420SP(session.hEnhancer.get(), &part, &destination));
  return usable ? POK : PERR_INVALID_ARG;
}

}  // namespace zeph
