/*
 * Holds the mask preparation and argument checks that effects share. A preparation thresholds and
 * erodes the caller's mask at its own size and then scales it to the image as currentMask_.
 * BeginMaskedRender relies on that mask, so a successful preparation for the same image size has
 * to come first.
 */
#include "effects/effect.h"

#include "engine/image/mask_ops.h"

namespace zeph {

Result LsEffect::PrepareEffect(const PlaneImage* image, const PlaneImage* mask, uint32_t threshold) {
  return Prepare(image, mask, threshold, [&](Size size, ConstView<uint8_t> levels) -> Result {
    RETURN_IF_FAILED(ErodeTwice(size, levels));
    // Once-eroded minus twice-eroded leaves a ring one mask pixel wide: a 10 x 10 square shrinks
    // to 8 x 8 and 6 x 6, and 28 pixels remain. It replaces the once-eroded mask.
    ImageMat_AbsDiffThreshold(nullptr, erodedMask_, workMask_, erodedMask_, 0);
    return LsMask_ResizeGray(erodedMask_, size, transitionMask_);
  });
}

Result LsEffect::SetGuideImage(const PlaneImage* image, const PlaneImage* guide) {
  RETURN_IF_FAILED(CheckImage(image));
  if (LsMask_View(guide).empty() || guide->u32Format != PIXEL_GRAY) return PERR_INVALID_ARG;
  const Result result = LsMask_ResizeGray(LsMask_View(guide), PlaneImage_Size(*image), guide_);
  // A failed resize must not leave an old or partial guide behind.
  if (result != POK) guide_.reset();
  return result;
}

Result LsEffect::CheckImage(const PlaneImage* image) {
  return image && image->pPlane[0] && image->i32Width > 0 && image->i32Height > 0 ? POK : PERR_INVALID_ARG;
}

Result LsEffect::CheckImages(const PlaneImage* source, const PlaneImage* destination) {
  if (!source || !destination || PlaneImage_Size(*source) != PlaneImage_Size(*destination)) return PERR_INVALID_ARG;
  if (!PixelFormat_IsSemiPlanar420(source->u32Format) && !LsImage_IsPacked(source->u32Format)) return PERR_UNSUPPORTED;
  const bool usable = source->u32Format == destination->u32Format && PlaneImage_IsValid(*source) &&
                      PlaneImage_IsValid(*destination) && std::min(source->i32Width, source->i32Height) >= 2;
  return usable ? POK : PERR_INVALID_ARG;
}

Result LsEffect::ErodeTwice(Size size, ConstView<uint8_t> mask) {
  RETURN_IF_FAILED(LsMask_ThresholdAbove(mask, threshold_, workMask_));
  // The two buffers swap roles, so no erosion reads the buffer that it writes.
  RETURN_IF_FAILED(LsMask_Erode3x3(workMask_, erodedMask_));
  RETURN_IF_FAILED(LsMask_Erode3x3(erodedMask_, workMask_));
  return LsMask_ResizeGray(workMask_, size, currentMask_);
}

Result LsEffect::BeginMaskedRender(const PlaneImage* source, const PlaneImage* mask, const PlaneImage* destination) {
  if (!mask) return PERR_INVALID_ARG;
  RETURN_IF_FAILED(CheckImages(source, destination));
  if (currentMask_.empty()) return PERR_BAD_STATE;
  if (currentMask_.size() != PlaneImage_Size(*source)) return PERR_INVALID_ARG;
  // Copied last, so that a failed check leaves the destination unchanged.
  return LsImage_Copy(*destination, *source);
}

}  // namespace zeph
