/*
 * Answers yes-or-no questions about a face and the in-focus area around it, and derives the body
 * rectangles from a face box. Most tests threshold the levels into a mask of 0 and 255, clean it
 * by means or morphology, and then count or measure its connected regions through VisitRegions.
 * That scan overwrites the mask, so each test works on planes of its own. The tests return no
 * error code; each picks a fixed answer for when memory or a filter fails.
 */
#include "bokeh/levels/subject_tests.h"

#include "base/numeric.h"
#include "bokeh/frame.h"
#include "bokeh/levels/level_planes.h"
#include "engine/image/flood_fill.h"
#include "engine/image/mask_ops.h"
#include "engine/image/morphology.h"
#include "engine/image/percentile_range.h"
#include "engine/image/smoothing.h"

namespace zeph {
namespace {

constexpr int kBodyMargin = 12;             // pixels
constexpr int kLeastSubjectArea = 150;      // pixels
constexpr int kThinTestLargestSide = 350;   // larger views are first shrunk...
constexpr float kThinTestShrunkSide = 280;  // ...to this
constexpr int kNegligibleThinArea = 300;    // pixels
constexpr int kTooManyThinParts = 4;
constexpr int kPortraitThreshold = 48;
constexpr double kNegligibleDifference = 0.005;  // of the view's area

/// Calls visit(const FloodFillStats&) for each region of 255.
template <typename Visit>
Result VisitRegions(View<uint8_t> mask, const Visit& visit) {
  // Has to differ from 255, or the scan would find a region again that it has already filled.
  // Afterwards the mask holds 128 where it held 255.
  constexpr uint8_t kVisited = 128;
  return ImgPlane_ForEachRegion(mask, 255, kVisited, 8, [&](const FloodFillStats& region, Point) {
    visit(region);
    return kVisited;
  });
}

/// Face boxes come from stored records, so their arithmetic has 64 bits.
Rect RectAt(int64_t x, int64_t y, int64_t width, int64_t height) {
  return {SaturateCast<int32_t>(x), SaturateCast<int32_t>(y), SaturateCast<int32_t>(x + width),
          SaturateCast<int32_t>(y + height)};
}

// The box grows by half a face on each side, and by a whole face on the one side that the
// orientation selects: up for 1, left for 2, right for 3, down for 4. A 100 x 100 face at (200,
// 200) with orientation 4 gives 150..350 across and 150..400 down.
Rect BodyAround(const Rect& face, int32_t orientation) {
  const int64_t x = face.left, y = face.top, w = face.right - x, h = face.bottom - y;
  switch (orientation) {
    case 1:
      return RectAt(x - w / 2, y - h, 2 * w, 5 * h / 2);
    case 2:
      return RectAt(x - w, y - h / 2, 5 * w / 2, 2 * h);
    case 3:
      return RectAt(x - w / 2, y - h / 2, 5 * w / 2, 2 * h);
    case 4:
      return RectAt(x - w / 2, y - h / 2, 2 * w, 5 * h / 2);
    default:
      return RectAt(x - w / 2, y - h / 2, 2 * w, 2 * h);
  }
}

bool FillsView(const FloodFillStats& region, Size view) {
  return region.area > static_cast<int>(0.7 * view.height * view.width) &&
         region.ymax - region.ymin > static_cast<int>(0.9 * view.height) &&
         region.xmax - region.xmin > static_cast<int>(0.9 * view.width);
}

/// Replaces `mask` by what an opening with three passes of the 9 x 9 ellipse takes away from it.
Result KeepThinParts(TaskPool* pool, View<uint8_t> mask) {
  Plane<uint8_t> opened, other;
  RETURN_IF_FAILED(LevelPlanes_Allocate(mask.size(), nullptr, opened, other));
  View_Copy(mask, opened.view());
  for (const auto pass : {ImageMat_ErodeEllipse9, ImageMat_DilateEllipse9}) {
    for (int repeat = 0; repeat < 3; ++repeat) {
      RETURN_IF_FAILED(pass(pool, opened, other));
      // After each swap `opened` holds the newest result and `other` is free to be overwritten.
      // All erosions come before the dilations; together they remove parts narrower than about 25
      // pixels and restore the wider ones.
      std::swap(opened, other);
    }
  }
  ImageMat_AbsDiffThreshold(pool, mask, opened, mask, 1);
  return POK;
}

Size ThinTestSize(Size view) {
  const int side = std::max(view.width, view.height);
  if (side <= kThinTestLargestSide) return view;
  // A view of 1120 x 560 becomes 280 x 140. The ellipse and the area limit of the thin test are
  // fixed in pixels, so large views must come down to a similar scale. The lower limit of 1 keeps
  // very narrow views from vanishing.
  const float scale = kThinTestShrunkSide / static_cast<float>(side);
  const auto shrunk = [=](int length) { return std::max(static_cast<int>(static_cast<float>(length) * scale), 1); };
  return {shrunk(view.width), shrunk(view.height)};
}

/// Whether a part of mask `a` that is neither small nor thin lies outside mask `b`.
bool ReachesBeyond(TaskPool* pool, ConstView<uint8_t> a, ConstView<uint8_t> b) {
  Plane<uint8_t> outside, eroded;
  if (LevelPlanes_Allocate(a.size(), nullptr, outside, eroded) != POK) return false;
  ImageMat_SubtractSat(pool, a, b, outside);
  // Erosion and dilation by the same 7 x 7 square drop slivers along the outlines. What remains
  // must exceed 0.5% of the view, which is 200 pixels for 200 x 200. A failure counts as not
  // reaching beyond.
  return ImageMat_ErodeRect7(pool, outside, eroded) == POK && ImageMat_DilateRect7(pool, eroded, outside) == POK &&
         Vozirev_CountLargeRegions(outside, static_cast<int>(kNegligibleDifference * a.height * a.width)) > 0;
}

}  // namespace

bool Vozirev_IsFaceInFocus(ConstView<uint8_t> levels, const Rect& face, int inFocusLevel, float dofAmount) {
  const int64_t w = int64_t{face.right} - face.left, h = int64_t{face.bottom} - face.top;
  // Only the middle half of the box in each direction is tested, which leaves out background at
  // its corners.
  const Rect middle = RectAt(face.left + w / 4, face.top + h / 4, w - w / 2, h - h / 2);
  if (Rect_IsEmpty(middle) || !Rect_IsInside(middle, levels.size())) return false;
  const auto lowLevel = [&](int perMille) { return ImageMat_HistPercentileRange(levels.crop(middle), perMille).low; };
  // With a noticeable `dofAmount` about 30% of the middle must be in focus and its lowest 2% must
  // reach a level below 2; otherwise about 10% in focus is enough.
  if (dofAmount > kNegligibleDofAmount) return lowLevel(300) <= inFocusLevel && lowLevel(20) < 2;
  return lowLevel(100) <= inFocusLevel;
}

FaceBodyRects Vozirev_FaceBodyRects(const Rect& face, int32_t orientation, Size map) {
  // Clipping before the margin is added also keeps the additions below from overflowing, since
  // RectAt may return coordinates at the 32-bit limits.
  const Rect body = Rect_Clip(BodyAround(face, orientation), map);
  const Rect grown{body.left - kBodyMargin, body.top - kBodyMargin, body.right + kBodyMargin,
                   body.bottom + kBodyMargin};
  return {body, Rect_Clip(grown, map)};
}

bool Vozirev_IsSingleSubject(TaskPool* pool, ConstView<uint8_t> levels, int threshold) {
  Plane<uint8_t> inFocus;
  // A failure answers true here, so lack of memory does not reject a subject. The mean closes
  // small breaks that would split one subject into several regions.
  if (inFocus.allocate(levels.size()) != POK || ImgPlane_BoxMeanU8(pool, levels, inFocus, 2) != POK) return true;
  ImageMat_ThresholdBelow(pool, inFocus, inFocus, threshold);

  int largeRegions = 0;
  bool fillsView = false;
  const Result scanned = VisitRegions(inFocus, [&](const FloodFillStats& region) {
    if (region.area < kLeastSubjectArea) return;
    ++largeRegions;
    fillsView |= FillsView(region, levels.size());
  });
  // No large region at all also passes. Two regions of 150 pixels or more fail, and so does a
  // single one that covers nearly the whole view, because then nothing stands out from the
  // background.
  return scanned != POK || (largeRegions < 2 && !fillsView);
}

bool Vozirev_HasFewThinParts(TaskPool* pool, ConstView<uint8_t> levels, int threshold) {
  Plane<uint8_t> mask;
  if (mask.allocate(ThinTestSize(levels.size())) != POK) return false;
  if (Vozirev_ResizeBilinear(pool, nullptr, levels, mask) != POK) return false;
  ImageMat_ThresholdBelow(pool, mask, mask, threshold);
  // Up to three thin parts of more than 300 pixels are accepted. Failures of the steps in this
  // function answer false, the opposite of Vozirev_IsSingleSubject.
  return KeepThinParts(pool, mask) == POK && Vozirev_CountLargeRegions(mask, kNegligibleThinArea) < kTooManyThinParts;
}

SegAgreement Vozirev_CheckSegAgreement(TaskPool* pool, ConstView<uint8_t> portrait, ConstView<uint8_t> levels,
                                       int threshold) {
  Plane<uint8_t> inFocus, nearFocus, person;
  if (LevelPlanes_Allocate(levels.size(), nullptr, inFocus, nearFocus, person) != POK) return {};
  ImageMat_ThresholdBelow(pool, levels, inFocus, threshold);
  ImageMat_ThresholdAbove(pool, portrait, person, kPortraitThreshold);
  // The focus is widened by three pixels only for the second comparison, so a mask slightly larger
  // than the sharp area is not reported. `portrait` must already have the size of `levels`.
  if (ImageMat_DilateEllipse7(pool, inFocus, nearFocus) != POK) return {};
  return {.focusOutsideMask = ReachesBeyond(pool, inFocus, person),
          .maskOutOfFocus = ReachesBeyond(pool, person, nearFocus)};
}

// The mask is used up by the count. A region of exactly `minArea` pixels is not counted, and a
// failed scan gives 0 instead of a partial count.
int Vozirev_CountLargeRegions(View<uint8_t> mask, int minArea) {
  int count = 0;
  const Result scanned = VisitRegions(mask, [&](const FloodFillStats& region) { count += region.area > minArea; });
  return scanned == POK ? count : 0;
}

}  // namespace zeph
