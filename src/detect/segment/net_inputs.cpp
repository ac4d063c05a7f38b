/*
 * Picks the image areas that the segmentation nets look at and turns each into a colour image of
 * the net's size. Boxes arrive in disparity pixels; CropInFrame carries a chosen crop over to the
 * half-size frame, and PrepareNetImages then crops, resizes, converts and rotates, in that order.
 * The portrait and the hand path share these steps, and both lease their net first because its
 * geometry sets the size of the images. The chosen crops are also stored in the engine, still in
 * disparity pixels.
 */
#include "detect/segment/net_inputs.h"

#include "base/numeric.h"
#include "base/rotate/rotate.h"
#include "engine/context/face_rect.h"
#include "engine/image/color_convert.h"
#include "engine/image/plane_rotate.h"
#include "engine/image/resize.h"

namespace zeph {
namespace {

constexpr float kBodyMarginShare = 0.1f;  // of its longer side
constexpr float kNearHandShare = 0.05f;   // of the crop's longer side
constexpr int kSnapPixels = 8;
constexpr FaceMargins kHandMargins{0.125f, 0.125f, 0.125f, 0.125f};

int LongerSide(const Rect& rect) { return std::max(Rect_Width(rect), Rect_Height(rect)); }
int Times(int value, float factor) { return SaturateCast<int>(static_cast<float>(value) * factor); }

/// A side that lies outside the image, or less than `reach` from its border, goes to that border.
Rect SnapToBorders(const Rect& rect, Size image, int reach) {
  // With an extent of 100 and a reach of 8, a low side of 7 goes to 0 and 8 stays, while a high
  // side of 93 goes to 100 and 92 stays.
  const auto low = [&](int side, int extent) { return side >= reach && side < extent ? side : 0; };
  const auto high = [&](int side, int extent) { return side >= 1 && side <= extent - reach ? side : extent; };
  return {low(rect.left, image.width), low(rect.top, image.height), high(rect.right, image.width),
          high(rect.bottom, image.height)};
}

Rect BoundLinkedBodies(const DetectionLists& detections, Size image) {
  const auto faceOfBody = Detections_LinkBodiesToFaces(detections.faces, detections.bodies);
  // Starts inverted, so that min and max take over the sides of the first linked body. If no body
  // is linked, SnapToBorders turns this into the whole image: at 640 x 480, left 640 becomes 0 and
  // right 0 becomes 640.
  Rect bounds{image.width, image.height, 0, 0};
  for (int i = 0; i < detections.bodies.count; ++i) {
    if (faceOfBody[i] == kNoFace) continue;
    const Rect& body = detections.bodies.rects[i];
    // One margin serves all four sides: a body of 100 x 300 grows by 30 pixels each way.
    const int margin = Times(LongerSide(body), kBodyMarginShare);
    bounds = {std::min(bounds.left, body.left - margin), std::min(bounds.top, body.top - margin),
              std::max(bounds.right, body.right + margin), std::max(bounds.bottom, body.bottom + margin)};
  }
  return SnapToBorders(bounds, image, 0);
}

bool IsNear(const Rect& hand, const Rect& bodies) {
  // Each difference is positive only when the boxes are apart in that direction, so the largest is
  // the gap along the worse axis, and overlapping boxes give 0. With a longer side of 400, a gap
  // of 15 is near (0.0375) and one of 20 is not (0.05).
  const int gap = std::max(
      {hand.left - bodies.right, bodies.left - hand.right, hand.top - bodies.bottom, bodies.top - hand.bottom, 0});
  return static_cast<float>(gap) / static_cast<float>(std::max(LongerSide(bodies), 1)) < kNearHandShare;
}

/// From the disparity size to the frame's. The right and bottom sides stay `inset` pixels within the frame.
Rect CropInFrame(const Rect& crop, Size image, Size frame, int inset) {
  const auto scaled = [](int side, int from, int to) {
    const float scale = static_cast<float>(to) / static_cast<float>(from);
    // Rounds to the nearest pixel: side 101 scaled from 640 to 960 gives 151.5 and becomes 152.
    return SaturateCast<int>(static_cast<double>(static_cast<float>(side) * scale) + 0.5);
  };
  return {std::max(scaled(crop.left, image.width, frame.width), 0),
          std::max(scaled(crop.top, image.height, frame.height), 0),
          std::min(scaled(crop.right, image.width, frame.width), frame.width - inset),
          std::min(scaled(crop.bottom, image.height, frame.height), frame.height - inset)};
}

Result LeaseNet(const Owned<SegNetCtx>& kept, int32_t modelId, const SegModelLoader* loader, SegNetLease& lease) {
  // SegNet_Create refuses an owner that is not empty, so the lease must not hold a temporary net
  // from an earlier run.
  if (!kept) RETURN_IF_FAILED(SegNet_Create(nullptr, modelId, loader, lease.temporary));
  lease.net = kept ? kept.get() : lease.temporary.get();
  return POK;
}

Result PrepareNetImages(TaskPool* pool, const HalfSizeFrame& frame, const Rect& crop, int32_t faceCode, Size netSize,
                        ImageMat& input, ImageMat& mask) {
  RETURN_IF_FAILED(ImageMat_CreateFromSize(mask, netSize, IMT_U8C1));
  RETURN_IF_FAILED(ImageMat_CreateFromSize(input, netSize, IMT_U8C3));
  const int angle = Detection_UprightingAngle(faceCode);
  // The planes get the size that the image has before the turn, so that the rotation at the end
  // fills `input` exactly.
  const Size size = Rotate_TurnedSize(netSize, angle);
  Plane<uint8_t> luma;
  Plane<Pixel2> chroma;
  Plane<Pixel3> color;
  RETURN_IF_FAILED(luma.allocate(size));
  RETURN_IF_FAILED(chroma.allocate(size));
  RETURN_IF_FAILED(color.allocate(size));
  // Resizing comes before the colour conversion, so the conversion handles just the net's pixels.
  // The crop's aspect ratio is not kept.
  RETURN_IF_FAILED(CropResizeYUVPlanes(pool, frame, crop, luma, chroma));
  (frame.format == PIXEL_NV12 ? ImgPlane_YUVFullToBGR24 : ImgPlane_YVUFullToBGR24)(pool, luma, chroma, color);
  return ImgPlane_RotateBGR24(pool, angle, color, input.view<Pixel3>());
}

}  // namespace

Rect PortraitSeg_ChooseCrop(const DetectionLists& detections, Size image) {
  if (detections.bodies.empty() || detections.faces.count > detections.bodies.count) {
    return {0, 0, image.width, image.height};
  }
  const Rect bodies = BoundLinkedBodies(detections, image);
  Rect crop = bodies;
  // Nearness is measured against the bodies and not the growing crop, so one hand cannot pull in
  // the next and the order of the hands does not matter. A hand from 200 to 300 widens the crop to
  // at least 180 and 330.
  for (const Rect& hand : detections.hands.boxes()) {
    if (!IsNear(hand, bodies)) continue;
    // The coordinates are scaled, not the size: the margin grows toward the right and the bottom.
    crop = {std::min(Times(hand.left, 0.9f), crop.left), std::min(Times(hand.top, 0.9f), crop.top),
            std::max(Times(hand.right, 1.1f), crop.right), std::max(Times(hand.bottom, 1.1f), crop.bottom)};
  }
  // Scaled hand sides can lie beyond the image; this brings them back, and it also removes strips
  // narrower than 8 pixels at the borders.
  return SnapToBorders(crop, image, kSnapPixels);
}

Result PreparePortraitSegInput(EngineContext& engine, TaskPool* pool, const HalfSizeFrame& frame, PortraitSegJob& job) {
  const Size image{engine.i32DispWidth, engine.i32DispHeight};
  // Stays in disparity pixels for the later restoration of the mask; the net's input is cut with
  // the scaled copy below.
  engine.rcPortraitMask = PortraitSeg_ChooseCrop(Detections_Of(engine), image);
  RETURN_IF_FAILED(
      LeaseNet(engine.pPortraitSegNet, engine.i32PortraitSegModelId, engine.pPortraitSegLoader, job.lease));
  return PrepareNetImages(pool, frame, CropInFrame(engine.rcPortraitMask, image, frame.luma.size(), 0),
                          engine.ai32FaceOrient[0], job.lease.net->geometry.size, job.input, job.mask);
}

Result PrepareHandSegInputs(EngineContext& engine, TaskPool* pool, const HalfSizeFrame& frame, HandSegJobs& jobs) {
  const Size image{engine.i32DispWidth, engine.i32DispHeight};
  RETURN_IF_FAILED(LeaseNet(engine.pFaceSegNet, engine.i32FaceSegModelId, engine.pFaceSegLoader, jobs.lease));
  jobs.count = 0;
  // The surviving hands move to the front in place. `slot` is never ahead of `hand`, so no entry
  // is overwritten before it is read: if the second of three hands is dropped, the third moves to
  // slot 1 and the count becomes 2.
  for (int hand = 0; hand < std::min(engine.i32HandNum, kMaxHandCrops); ++hand) {
    const Rect crop = ExpandFaceRect(engine.arcHand[hand], 1, kHandMargins, 0, image).box;
    const Rect frameCrop = CropInFrame(crop, image, frame.luma.size(), 1);
    // Both crops are tested because the inset can empty the second one: with image and frame 640
    // wide, a crop from 639 to 640 ends at 639 in the frame. CropResizeYUVPlanes would reject it
    // and fail the whole preparation.
    if (Rect_IsEmpty(crop) || Rect_IsEmpty(frameCrop)) continue;
    const int slot = jobs.count++;
    engine.arcHand[slot] = engine.arcHand[hand];
    engine.ai32HandValue[slot] = engine.ai32HandValue[hand];
    engine.arcHandSegRect[slot] = crop;
    RETURN_IF_FAILED(PrepareNetImages(pool, frame, frameCrop, engine.ai32FaceOrient[0], jobs.lease.net->geometry.size,
                                      jobs.inputs[slot], jobs.masks[slot]));
  }
  // Hands beyond kMaxHandCrops leave the list too, which keeps the engine's arrays and the job
  // slots in step.
  engine.i32HandNum = jobs.count;
  return POK;
}

Result CropResizeYUVPlanes(TaskPool* pool, const HalfSizeFrame& frame, const Rect& crop, View<uint8_t> luma,
                           View<Pixel2> chroma) {
  // One rectangle cuts both planes without halving its coordinates, which is right only while luma
  // and chroma have the same size.
  if (Rect_IsEmpty(crop) || !Rect_IsInside(crop, frame.luma.size()) || !SameSize(frame.luma, frame.chroma)) {
    return PERR_INVALID_ARG;
  }
  RETURN_IF_FAILED(ImgPlane_ResizeU8(pool, nullptr, frame.luma.crop(crop), luma));
  return ImgPlane_ResizeUV(pool, nullptr, frame.chroma.crop(crop), chroma);
}

}  // namespace zeph
