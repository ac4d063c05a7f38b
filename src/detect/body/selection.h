// From a detector's boxes to the reported rectangles.
#pragma once

#include "detect/body/body_detect.h"
#include "detect/body/detector.h"

namespace zeph {

/// Sorts by score, and sets to 0 the score of each box that a better, surviving one overlaps by more than `threshold`.
void BodyDet_SuppressOverlaps(std::span<BodyDetBox> boxes, float threshold);

/// Appends, in image pixels, the surviving boxes with a side of at least `minSide`.
void BodyDet_ReportBoxes(std::span<const BodyDetBox> boxes, float minSide, int inputSide, const BodyAffine& inverse,
                         BodyDetResult& result);

/// Blends the rectangle that overlaps `previous` most with it, and swaps it to the front. There must be one.
void BodyDet_FollowBody(const Rect& previous, BodyDetResult& result);

}  // namespace zeph
