// The matcher smears a hand's depth into the background between the fingers, and leaves holes on the hand itself.
#include "engine/image/percentile_range.h"
#include "engine/image/pointwise.h"
#include "refine/common/map_tools.h"
#include "refine/refine.h"

namespace zeph {
namespace {

// Levels of the masks.
constexpr int kOutsideBelow = 192, kInsideFrom = 193, kSurelyInsideFrom = 221, kCoreFrom = 225;

constexpr double kMinAgreement = 0.8;  // of the hand's pixels that the portrait mask has too
constexpr int kClosingMargin = 16;     // of background around the rectangle, so that its border closes no gap
constexpr double kMinObjectShare = 0.02;
constexpr int32_t kGuessConfidence = 1024;
constexpr uint8_t kObject = 128;

// What is known about one hand, all in the coordinates of its rectangle. Smaller disparities are
// nearer: values under nearBelow count as near, and `far` is what background pixels are given.
struct HandView {
  RefineMaps maps;
  ConstView<uint8_t> person;
  ConstView<uint8_t> closedPerson;
  int nearBelow;
  int far;
};

// A hand mask without any inside pixel gives false before the division.
bool BelongsToPerson(ConstView<uint8_t> hand, ConstView<uint8_t> person) {
  int area = 0, common = 0;
  DispRefine_ForEachPixel(hand.size(), [&](int x, int y) {
    area += hand.at(x, y) >= kInsideFrom;
    common += hand.at(x, y) >= kInsideFrom && person.at(x, y) >= kInsideFrom;
  });
  // In single precision four fifths are a little more than the limit, and pass.
  return area > 0 && static_cast<float>(common) / static_cast<float>(area) > kMinAgreement;
}

/// Marks the large near regions beside the person, such as an object in the hand, with kObject.
Result FindNearObjects(TaskPool* pool, const HandView& view, Plane<uint8_t>& objects) {
  const Size size = view.person.size();
  RETURN_IF_FAILED(objects.allocate(size));
  const auto isNear = [nearBelow = view.nearBelow](uint8_t d) { return d > 0 && d < nearBelow; };
  const auto nearBesidePerson = [=](uint8_t d, uint8_t mask) {
    return isNear(d) && mask < kSurelyInsideFrom ? 255 : 0;
  };
  Pointwise_Apply(nullptr, size, objects, nearBesidePerson, view.maps.disparity, view.person);
  // A closing and then an opening in three passes: the larger erosion undoes the first dilation
  // and already begins the opening. Small gaps in a region close, and thin strips, such as a smear
  // along the hand's outline, disappear.
  RETURN_IF_FAILED(ImgPlane_Morph(
      pool, objects,
      {MorphPass::Dilate(kElementRect3), MorphPass::Erode(kElementRect5), MorphPass::Dilate(kElementRect3)}));
  // The gaps between fingers are added only now, because the opening would have erased narrow
  // ones. A gap that touches a large object passes the area test with it and is spared by
  // CorrectHand. One in a small region is cleared, and CorrectHand moves it to the background.
  const auto withGaps = [=](uint8_t mark, uint8_t d, uint8_t mask, uint8_t closed) {
    return isNear(d) && mask < kOutsideBelow && closed >= kInsideFrom ? 255 : mark;
  };
  Pointwise_Apply(nullptr, size, objects, withGaps, objects.view(), view.maps.disparity, view.person,
                  view.closedPerson);

  // A rectangle of 200 x 150 pixels asks for 600.
  const int minArea = static_cast<int>(static_cast<double>(size.width) * size.height * kMinObjectShare);
  return ImgPlane_ForEachRegion(objects, 255, kObject, 4, [=](const FloodFillStats& region, Point) {
    return region.area >= minArea ? kObject : 0;
  });
}

void CorrectHand(const HandView& view, ConstView<uint8_t> objects) {
  const RefineMaps& maps = view.maps;
  DispRefine_ForEachPixel(objects.size(), [&](int x, int y) {
    const int d = maps.disparity.at(x, y), mask = view.person.at(x, y);
    if (d == 0) {
      // A hole has no value to keep, so the mask alone decides between hand and background.
      DispRefine_SetPixel(maps, x, y, mask >= kInsideFrom ? view.nearBelow : view.far, kGuessConfidence);
    } else if (d < view.nearBelow && mask < kOutsideBelow) {
      // Near, outside the person, yet inside once the mask is closed: a gap between fingers,
      // unless an object fills it.
      if (view.closedPerson.at(x, y) >= kInsideFrom && objects.at(x, y) != kObject) {
        DispRefine_SetPixel(maps, x, y, view.far, kGuessConfidence);
      } else {
        // The near value may be real here, so it stays, but with a sixteenth of its confidence:
        // 1024 becomes 64.
        maps.confidence.at(x, y) >>= 4;
      }
    } else if (d > view.nearBelow && mask >= kCoreFrom) {
      // Too far for the core of the mask. The value is pulled only to the limit of the near part,
      // and carries no confidence, unlike a filled hole.
      DispRefine_SetPixel(maps, x, y, view.nearBelow, kNoConfidence);
    }
  });
}

Result FillHand(TaskPool* pool, const RefineMaps& maps, ConstView<uint8_t> person, ConstView<uint8_t> hand) {
  if (!SameSize(hand, person) || !BelongsToPerson(hand, person)) return POK;
  const auto [low, high] = ImageMat_HistPercentileRangeNonZero(maps.disparity, 10);
  if (high < low) return POK;

  Plane<uint8_t> padded, objects;
  RETURN_IF_FAILED(padded.allocateZeroed({person.width + 2 * kClosingMargin, person.height + 2 * kClosingMargin}));
  // A window into `padded`, so the closing below changes what it shows, while `person` keeps the
  // mask as it was. CorrectHand needs both to tell a gap from the hand.
  const View<uint8_t> closed =
      padded.crop({kClosingMargin, kClosingMargin, kClosingMargin + person.width, kClosingMargin + person.height});
  View_Copy(person, closed);
  RETURN_IF_FAILED(DispRefine_Close(pool, padded, kElementRect7, 3));

  // The nearest two fifths of the range count as near: low 40 and high 140 give 80.
  const HandView view{maps, person, closed, low + 2 * (high - low) / 5, high};
  RETURN_IF_FAILED(FindNearObjects(pool, view, objects));
  CorrectHand(view, objects);
  return POK;
}

}  // namespace

// Corrects the maps in place, one hand after another, so where rectangles overlap a later hand
// sees the earlier one's corrections. A hand is skipped when its rectangle is empty or leaves the
// picture, but its mask is released all the same.
Result DispRefine_HandDepthFill(TaskPool* pool, const RefineMaps& maps, ConstView<uint8_t> portraitMask,
                                std::span<ImageMat> handMasks, std::span<const Rect> handRects) {
  for (size_t i = 0; i < std::min(handMasks.size(), handRects.size()); ++i) {
    const Rect& rect = handRects[i];
    if (!Rect_IsEmpty(rect) && Rect_IsInside(rect, maps.disparity.size()) && SameSize(portraitMask, maps.disparity)) {
      FillHand(pool, DispRefine_CropMaps(maps, rect), portraitMask.crop(rect), handMasks[i].view());
    }
    ImageMat_Release(handMasks[i]);
  }
  return POK;
}

}  // namespace zeph
