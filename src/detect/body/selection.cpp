/*
 * Thins out a detector's boxes, maps the survivors to image rectangles and steadies the one being
 * tracked. Suppression marks losers with a score of 0 and leaves them in place, so reporting has
 * to come after it and skip them. Following works on the reported rectangles and needs the
 * previous one in the same image pixels.
 */
#include "detect/body/selection.h"

#include "base/numeric.h"

namespace zeph {
namespace {

struct Edges {
  float left, top, right, bottom;

  float area() const { return (right - left) * (bottom - top); }
};

Edges EdgesOf(const BodyDetBox& box) {
  return {box.x - box.width / 2, box.y - box.height / 2, box.x + box.width / 2, box.y + box.height / 2};
}

Edges EdgesOf(const Rect& rect) {
  return {static_cast<float>(rect.left), static_cast<float>(rect.top), static_cast<float>(rect.right),
          static_cast<float>(rect.bottom)};
}

/// Intersection over union.
float Overlap(const Edges& a, const Edges& b) {
  const Edges common{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
                     std::min(a.bottom, b.bottom)};
  // Without this, boxes apart in both directions would multiply two negative sides into a positive
  // area. It also keeps the divisor above 0.
  if (common.right <= common.left || common.bottom <= common.top) return 0;
  return common.area() / (a.area() + b.area() - common.area());
}

/// Both a body that hardly moved and one that jumped are held back.
float WeightOfPrevious(float overlap) {
  // The weight is lowest just above an overlap of 0.4, so moderate movement is followed fastest.
  // For an edge going from 100 to 120, an overlap of 0.6 gives 108, and one of 0.9 gives 101.
  if (overlap > 0.85f) return 0.95f;
  if (overlap > 0.4f) return overlap;
  return overlap > 0.1f ? 0.75f : 0.9f;
}

}  // namespace

void BodyDet_SuppressOverlaps(std::span<BodyDetBox> boxes, float threshold) {
  std::ranges::sort(boxes, std::ranges::greater{}, &BodyDetBox::score);
  for (size_t i = 0; i < boxes.size(); ++i) {
    // A suppressed box suppresses nothing: if A removes B, then C, which overlaps only B,
    // survives.
    if (boxes[i].score == 0) continue;
    for (BodyDetBox& later : boxes.subspan(i + 1)) {
      if (Overlap(EdgesOf(boxes[i]), EdgesOf(later)) > threshold) later.score = 0;
    }
  }
}

void BodyDet_ReportBoxes(std::span<const BodyDetBox> boxes, float minSide, int inputSide, const BodyAffine& inverse,
                         BodyDetResult& result) {
  const auto inImage = [&](float x, float y) {
    const float u = x * static_cast<float>(inputSide), v = y * static_cast<float>(inputSide);
    return Point{SaturateCast<int32_t>(inverse.a * u + inverse.b * v + inverse.c),
                 SaturateCast<int32_t>(inverse.d * u + inverse.e * v + inverse.f)};
  };
  for (const BodyDetBox& box : boxes) {
    // One long enough side is sufficient; a box is dropped when both fall short.
    if (box.score == 0 || (box.width < minSide && box.height < minSide)) continue;
    const Edges edges = EdgesOf(box);
    // Two opposite corners suffice because the turns are right-angled. A turn can exchange which
    // is left or top, hence the minimum and maximum below.
    const Point p = inImage(edges.left, edges.top), q = inImage(edges.right, edges.bottom);
    // There is no check for room: at most 91 boxes are decoded and the result holds 100, provided
    // it starts empty.
    result.rects[result.count] = {std::min(p.x, q.x), std::min(p.y, q.y), std::max(p.x, q.x), std::max(p.y, q.y)};
    result.scores[result.count++] = box.score;
  }
}

void BodyDet_FollowBody(const Rect& previous, BodyDetResult& result) {
  const auto overlapOf = [&](int index) { return Overlap(EdgesOf(result.rects[index]), EdgesOf(previous)); };
  int best = 0;
  for (int i = 1; i < result.count; ++i) {
    // A tie keeps the earlier, better scored rectangle. If none overlaps, the first is taken and
    // blended with a weight of 0.9.
    if (overlapOf(i) > overlapOf(best)) best = i;
  }
  const float weight = WeightOfPrevious(overlapOf(best));
  // In double precision the sum is exact for equal coordinates, so a body at rest does not creep.
  const auto blend = [w = double{weight}](int32_t before, int32_t now) {
    return SaturateCast<int32_t>(w * before + (1 - w) * now);
  };
  Rect& rect = result.rects[best];
  rect = {blend(previous.left, rect.left), blend(previous.top, rect.top), blend(previous.right, rect.right),
          blend(previous.bottom, rect.bottom)};
  // The former leader takes the freed place, so the rest may no longer be in order of score.
  std::swap(result.rects[0], rect);
  std::swap(result.scores[0], result.scores[best]);
}

}  // namespace zeph
