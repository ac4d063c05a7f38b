/*
 * Copies the caller's faces, hands and bodies into the engine's arrays at the disparity scale, and
 * later turns those arrays in place along with the working images. The faces must be loaded first,
 * because hands are tested against the faces already stored. Sorting moves a box and its value
 * together, so that one index keeps describing one detection in both arrays.
 */
#include "detect/segment/detections.h"

#include <algorithm>

#include "base/numeric.h"
#include "base/rotate/rotate.h"

namespace zeph {
namespace {

// Compared with a percentage whose fraction is cut off: a face covered to 80.9 percent counts as
// 80 and is not linked.
constexpr int kMinLinkPercent = 81;
constexpr float kMaxHandOnFaceShare = 0.5f;

/// Far outside any picture. It keeps sides and their sums within 32 bits.
constexpr int32_t kCoordinateLimit = 1 << 24;

// Indexed by the code less one: code 7 is read at index 6 and becomes 2.
constexpr std::array<int32_t, 12> kFoldedCodes{1, 2, 3, 4, 1, 2, 2, 4, 4, 3, 3, 1};
// The index is the number of clockwise quarter turns that bring a face upright: code 4 at index 2
// needs 180 degrees, code 3 needs 270.
constexpr std::array<int32_t, 4> kCodeOfQuarterTurns{1, 2, 4, 3};

// One side is widened before the product, since two sides near the coordinate limit would overflow
// 32 bits.
int64_t Area(const Rect& rect) { return int64_t{Rect_Width(rect)} * Rect_Height(rect); }

Rect Scaled(const Rect& rect, float scale) {
  const auto scaled = [&](int32_t value) {
    return Clamp(SaturateCast<int32_t>(static_cast<float>(value) * scale + 0.5f), -kCoordinateLimit, kCoordinateLimit);
  };
  return {scaled(rect.left), scaled(rect.top), scaled(rect.right), scaled(rect.bottom)};
}

/// Equal areas keep their order.
void SortByArea(Rect* rects, int32_t* values, int count) {
  for (int next = 1; next < count; ++next) {
    for (int i = next; i > 0 && Area(rects[i]) > Area(rects[i - 1]); --i) {
      std::swap(rects[i], rects[i - 1]);
      std::swap(values[i], values[i - 1]);
    }
  }
}

/// The list is cut before it is sorted.
void LoadDetectedFaces(EngineContext& engine, const FaceBoxList& faces, float scale) {
  engine.i32FaceNum = Clamp(faces.count, 0, kMaxFaces);
  for (int i = 0; i < engine.i32FaceNum; ++i) {
    const int32_t code = faces.values[i];
    engine.ai32FaceOrient[i] = code >= 1 && code <= std::ssize(kFoldedCodes) ? kFoldedCodes[code - 1] : 1;
    engine.arcFace[i] = Scaled(faces.rects[i], scale);
  }
  SortByArea(engine.arcFace.data(), engine.ai32FaceOrient.data(), engine.i32FaceNum);
}

void LoadHands(EngineContext& engine, const HandList& hands, float scale) {
  const std::span<const Rect> faces = Detections_Of(engine).faces.boxes();
  int kept = 0;
  for (int i = 0; i < std::min(hands.count, kMaxHands); ++i) {
    const Rect hand = Scaled(hands.rects[i], scale);
    // The share is of the smaller box, so a small face inside a large hand drops the hand too.
    // Exactly half is still allowed.
    const auto covers = [&](const Rect& face) { return Detection_Overlap(hand, face) > kMaxHandOnFaceShare; };
    if (std::any_of(faces.begin(), faces.end(), covers)) continue;
    engine.arcHand[kept] = hand;
    engine.ai32HandValue[kept++] = hands.values[i];
  }
  SortByArea(engine.arcHand.data(), engine.ai32HandValue.data(), kept);
  // The cut comes after the sort, so the largest hands are the ones that stay.
  engine.i32HandNum = std::min(kept, kMaxHandCrops);
}

void LoadBodyBoxes(EngineContext& engine, const BodyList& bodies, Size image, float scale) {
  engine.i32BodyNum = Clamp(bodies.count, 0, kMaxBodies);
  for (int i = 0; i < engine.i32BodyNum; ++i) {
    const auto& [left, top, right, bottom] = bodies.rects[i];
    // Limited in the main image's own pixels, hence before the scaling.
    const Rect limited{std::max(left, 0), std::max(top, 0), std::min(right, image.width),
                       std::min(bottom, image.height)};
    engine.arcBody[i] = Scaled(limited, scale);
    engine.afBodyScore[i] = bodies.values[i];
  }
}

template <typename Value, size_t Capacity>
BoxList<Value> ListOf(const std::array<Rect, Capacity>& rects, const std::array<Value, Capacity>& values, int count) {
  return count > 0 ? BoxList<Value>{rects.data(), values.data(), count} : BoxList<Value>{};
}

}  // namespace

// The counts are copied but the boxes are pointed to, so lists taken before a load do not follow a
// changed count.
DetectionLists Detections_Of(const EngineContext& engine) {
  return {ListOf(engine.arcFace, engine.ai32FaceOrient, engine.i32FaceNum),
          ListOf(engine.arcHand, engine.ai32HandValue, engine.i32HandNum),
          ListOf(engine.arcBody, engine.afBodyScore, engine.i32BodyNum)};
}

void LoadFaceBodyInfo(EngineContext& engine, Size mainImage, const DisparityParam& param, float scale) {
  LoadDetectedFaces(engine, param.faceParam, scale);
  LoadHands(engine, param.handParam, scale);
  LoadBodyBoxes(engine, param.bodyParam, mainImage, scale);
}

void RotateFaceBodyRects(EngineContext& engine, int degree) {
  const auto turn = [&](Rect* rects, int count) {
    for (Rect& rect : std::span(rects, count)) {
      // The turn needs the size from before it, so the engine's width and height must not have
      // been swapped yet.
      rect = Detection_TurnRect(rect, {engine.i32DispWidth, engine.i32DispHeight}, degree);
    }
  };
  turn(engine.arcFace.data(), engine.i32FaceNum);
  turn(engine.arcHand.data(), engine.i32HandNum);
  turn(engine.arcBody.data(), engine.i32BodyNum);
  if (engine.i32FaceNum == 0) return;  // the nets do not run, so there are no crops
  turn(&engine.rcPortraitMask, 1);
  turn(engine.arcHandSegRect.data(), engine.i32HandNum);
  for (int32_t& code : std::span(engine.ai32FaceOrient).first(engine.i32FaceNum)) {
    code = Detection_TurnFaceCode(code, degree);
  }
}

std::array<int, kMaxBodies> Detections_LinkBodiesToFaces(const FaceBoxList& faces, const BodyList& bodies) {
  std::array<int, kMaxBodies> faceOfBody;
  faceOfBody.fill(kNoFace);
  for (int face = 0; face < faces.count; ++face) {
    const Rect& box = faces.rects[face];
    int64_t bestPercent = 0;
    int bestBody = 0;
    for (int body = 0; body < std::min(bodies.count, kMaxBodies); ++body) {
      const int64_t percent = DivideOrZero(Area(Rect_Intersect(box, bodies.rects[body])) * 100, Area(box));
      // On a tie the earlier body wins. A face without area stays at 0 percent and links to
      // nothing.
      if (percent <= bestPercent) continue;
      bestPercent = percent;
      bestBody = body;
    }
    // A later face overwrites an earlier one on the same body.
    if (bestPercent >= kMinLinkPercent) faceOfBody[bestBody] = face;
  }
  return faceOfBody;
}

float Detection_Overlap(const Rect& a, const Rect& b) {
  const int64_t common = Area(Rect_Intersect(a, b));
  // Returning early without a common area also keeps an empty box from causing a division by zero.
  return common == 0 ? 0 : static_cast<float>(common) / static_cast<float>(std::min(Area(a), Area(b)));
}

// Left and top stay the smaller sides after a turn. In an image of 100 by 60, a turn by 90 takes
// {10, 20, 30, 25} to {35, 10, 40, 30}.
Rect Detection_TurnRect(const Rect& rect, Size image, int degree) {
  const auto& [left, top, right, bottom] = rect;
  const auto& [width, height] = image;
  if (degree == 90) return {height - bottom, left, height - top, right};
  if (degree == 180) return {width - right, height - bottom, width - left, height - top};
  if (degree == 270) return {top, width - right, bottom, width - left};
  return rect;
}

int32_t Detection_TurnFaceCode(int32_t code, int degree) {
  if (code < 1 || code > 4 || !Rotate_IsTurn(degree)) return code;
  // The turn already made is taken off the one still needed; 360 keeps the difference from going
  // negative. Code 1 turned by 90 gives 270 / 90 = 3, which is code 3.
  return kCodeOfQuarterTurns[(Detection_UprightingAngle(code) + 360 - degree) / 90 % 4];
}

int Detection_UprightingAngle(int32_t code) {
  const auto found = std::ranges::find(kCodeOfQuarterTurns, code);
  return found == kCodeOfQuarterTurns.end() ? 0 : 90 * static_cast<int>(found - kCodeOfQuarterTurns.begin());
}

}  // namespace zeph
