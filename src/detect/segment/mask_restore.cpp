/*
 * Brings the nets' masks back to the working image and joins them. The portrait mask is turned and
 * stretched into its crop, the hand masks are each fitted to their own crop, and then the hands
 * that agree with the person correct the portrait mask around them. The hand masks must have been
 * fitted before that correction, since pixels are compared one to one.
 */
#include "detect/segment/mask_restore.h"

#include "base/numeric.h"
#include "base/rotate/rotate.h"
#include "engine/image/flood_fill.h"
#include "engine/image/mask_ops.h"
#include "engine/image/mat_views.h"
#include "engine/image/pointwise.h"
#include "engine/image/resize.h"

namespace zeph {
namespace {

// Mask levels.
constexpr uint8_t kUnsure = 128;
constexpr uint8_t kConfident = 160;
constexpr uint8_t kCertain = 220;

constexpr float kMinHandAgreement = 0.7f;
constexpr double kMinPieceShare = 0.1;  // of the hand's crop

// `dst` is created before `src` is read, so the two must be different images.
Result TurnMaskInto(const ImageMat& src, ImageMat& dst, int angle) {
  RETURN_IF_FAILED(ImageMat_CreateFromSize(dst, Rotate_TurnedSize(src.size(), angle), IMT_U8C1));
  RotateMaskPlane(src.view(), dst.view(), angle);
  return POK;
}

Result StretchMask(TaskPool* pool, const ImageMat& src, View<uint8_t> dst) {
  return ImgPlane_ResizeBilinearU8(pool, nullptr, src.view(), dst);
}

bool BelongsToPerson(ConstView<uint8_t> hand, ConstView<uint8_t> person) {
  int handPixels = 0, agreeing = 0;
  for (int y = 0; y < hand.height; ++y) {
    for (int x = 0; x < hand.width; ++x) {
      handPixels += hand.at(x, y) > kConfident;
      agreeing += std::min(hand.at(x, y), person.at(x, y)) > kConfident;
    }
  }
  // Of 100 confident hand pixels, 71 must be confident in the portrait mask as well; 70 are not
  // enough. A hand without confident pixels is left out.
  return handPixels > 0 && static_cast<float>(agreeing) / static_cast<float>(handPixels) > kMinHandAgreement;
}

/// With the hand taken out of the mask, what the portrait net spilled between the fingers falls into small pieces.
Result CorrectAroundHand(View<uint8_t> fullMask, ConstView<uint8_t> hand, const Rect& crop) {
  Plane<uint8_t> pieces;
  RETURN_IF_FAILED(pieces.allocate(fullMask.size()));
  // Beyond the crop these marks stay at whatever lies above 0 in the mask; within it the next pass
  // replaces them by a stricter test.
  ImageMat_ThresholdAbove(nullptr, fullMask, pieces, 0);
  const View<uint8_t> person = fullMask.crop(crop), piecesInCrop = pieces.crop(crop);
  const auto personBesideHand = [](uint8_t body, uint8_t ofHand) {
    return ofHand > kCertain || body <= kUnsure ? 0 : 255;
  };
  Pointwise_Apply(nullptr, hand.size(), piecesInCrop, personBesideHand, person, hand);

  constexpr uint8_t kKept = 128;
  // For a crop of 100 by 80 the limit is 800 pixels: a piece of 799 is dropped, one of 800 is
  // kept.
  const int minArea = SaturateCast<int>(hand.width * hand.height * kMinPieceShare);
  const auto dropSmall = [&](const FloodFillStats& piece, Point) { return piece.area < minArea ? 0 : kKept; };
  RETURN_IF_FAILED(ImgPlane_ForEachRegion(pieces, crop, 255, kKept, 4, dropSmall));

  const auto merge = [](uint8_t body, uint8_t ofHand, uint8_t piece) {
    // In a dropped piece a body level of 200 over a hand level of 30 becomes 30; in a kept one it
    // stays 200. Pixels certain of the hand carry no mark and take the hand's level.
    return piece ? std::max(body, ofHand) : ofHand;
  };
  Pointwise_Apply(nullptr, hand.size(), person, merge, person, hand, piecesInCrop);
  return POK;
}

}  // namespace

void RotateMaskPlane(ConstView<uint8_t> src, View<uint8_t> dst, int angle) {
  if (angle == 0) View_Copy(src, dst);
  // The plane rotation turns the other way, so 90 is handed on as 270.
  if (Rotate_IsTurn(angle)) ImgUtil_RotatePlane(360 - angle, src, dst);
}

Result RestoreSegMask(TaskPool* pool, PortraitSegJob& job, int32_t faceCode, const Rect& crop, ImageMat& turnedMask,
                      View<uint8_t> fullMask) {
  RETURN_IF_FAILED(TurnMaskInto(job.mask, turnedMask, Detection_UprightingAngle(faceCode)));
  // Released once the turned copy exists; if the turn fails, the job still holds both images.
  ImageMat_Release(job.mask);
  ImageMat_Release(job.input);
  View_Fill(fullMask, 0);
  // A crop that is empty or reaches outside leaves a mask without a person, which is no failure.
  if (Rect_IsEmpty(crop) || !Rect_IsInside(crop, fullMask.size())) return POK;
  return StretchMask(pool, turnedMask, fullMask.crop(crop));
}

Result MergeHandSegMasks(TaskPool* pool, HandSegJobs& jobs, int32_t faceCode, std::span<const Rect> crops) {
  ImageMat turned;
  for (int i = 0; i < jobs.count; ++i) {
    RETURN_IF_FAILED(TurnMaskInto(jobs.masks[i], turned, Detection_UprightingAngle(faceCode)));
    ImageMat_Release(jobs.inputs[i]);
    // The pixels are in `turned` by now, so the mask can be made anew in the crop's size.
    RETURN_IF_FAILED(ImageMat_Create(jobs.masks[i], Rect_Height(crops[i]), Rect_Width(crops[i]), IMT_U8C1));
    RETURN_IF_FAILED(StretchMask(pool, turned, jobs.masks[i].view()));
  }
  return POK;
}

Result RefineSegMaskRegions(View<uint8_t> fullMask, std::span<const ImageMat> handMasks, std::span<const Rect> crops) {
  // The mask changes in place, so a later hand is judged against what earlier hands left.
  for (size_t i = 0; i < handMasks.size(); ++i) {
    const ConstView<uint8_t> hand = handMasks[i].view();
    if (BelongsToPerson(hand, fullMask.crop(crops[i]))) RETURN_IF_FAILED(CorrectAroundHand(fullMask, hand, crops[i]));
  }
  return POK;
}

Result RotateMaskAndRectBack(ImageMat& dst, ImageMat& src, Rect& rect, int degree, Size image) {
  if (degree == 0 || Rotate_IsTurn(degree)) {
    RETURN_IF_FAILED(TurnMaskInto(src, dst, degree));
    // The mask goes back counter-clockwise by `degree`; for the rectangle the same move is a
    // clockwise turn by the rest of the circle.
    rect = Detection_TurnRect(rect, image, 360 - degree);
  }
  ImageMat_Release(src);
  return POK;
}

}  // namespace zeph
