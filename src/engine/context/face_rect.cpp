/*
 * Widens a face box by shares of its own size, then limits it to the image. The margins are first
 * turned from the upright face to the image's sides, so the rest needs no orientation.
 */
#include "engine/context/face_rect.h"

#include "base/numeric.h"

namespace zeph {
namespace {

/// The margins of the image's left, right, top and bottom.
FaceMargins TurnMargins(const FaceMargins& upright, int32_t orientation) {
  switch (orientation) {
    case 2:
      // The hair is at the left, so the left side takes the margin meant for above.
      return {upright.above, upright.below, upright.right, upright.left};
    case 3:
      return {upright.below, upright.above, upright.left, upright.right};
    case 4:
      return {upright.right, upright.left, upright.below, upright.above};
    default:
      return upright;
  }
}

}  // namespace

ExpandedFace ExpandFaceRect(const Rect& face, int32_t orientation, const FaceMargins& margins, int border, Size image) {
  const FaceMargins turned = TurnMargins(margins, orientation);
  const auto width = static_cast<float>(int64_t{face.right} - face.left);
  const auto height = static_cast<float>(int64_t{face.bottom} - face.top);
  // Saturated to 32 bits but returned as 64, so adding the border cannot overflow.
  const auto moved = [](int32_t side, float by) -> int64_t {
    return SaturateCast<int32_t>(static_cast<float>(side) + by);
  };
  const int64_t left = moved(face.left, -width * turned.left), right = moved(face.right, width * turned.right);
  const int64_t top = moved(face.top, -height * turned.above), bottom = moved(face.bottom, height * turned.below);
  // The border is added before limiting: a left edge at -5 gives 0 in both boxes, one at 25 with
  // border 10 gives 25 and 15.
  const auto grown = [&](int by) {
    return Rect{std::max(SaturateCast<int32_t>(left - by), 0), std::max(SaturateCast<int32_t>(top - by), 0),
                std::min(SaturateCast<int32_t>(right + by), image.width - 1),
                std::min(SaturateCast<int32_t>(bottom + by), image.height - 1)};
  };
  return {grown(0), grown(border)};
}

}  // namespace zeph
