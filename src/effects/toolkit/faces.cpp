/*
 * Turns face rectangles into ellipses, and the ellipses into the inverse squares that factorAt
 * multiplies by, so that no pixel needs a division.
 */
#include "effects/toolkit/faces.h"

namespace zeph {

Vector<LsFace> LsFace_Copy(std::span<const LsFace> faces) {
  Vector<LsFace> copy(faces.begin(), faces.end());
  for (LsFace& face : copy) {
    // The negated comparison also catches NaN.
    if (!(face.fScale > 0.001f)) face.fScale = 1;
  }
  return copy;
}

void LsFace_Ellipses(std::span<const LsFace> faces, LsFaceEllipse* ellipses) {
  constexpr float kAlongHead = 2.4f, kAcrossHead = 1.8f;
  for (const LsFace& face : faces) {
    const bool sideways = faces[0].nFaceOrientation == kLsHeadLeft || faces[0].nFaceOrientation == kLsHeadRight;
    // In 64 bits the sums and differences of extreme coordinates cannot overflow. An upright face
    // 100 wide and 120 high gives half sizes of 90 and 144.
    const int64_t left = face.rcFace.left, top = face.rcFace.top, right = face.rcFace.right,
                  bottom = face.rcFace.bottom;
    *ellipses++ = {(sideways ? kAlongHead : kAcrossHead) * static_cast<float>((right - left) / 2),
                   (sideways ? kAcrossHead : kAlongHead) * static_cast<float>((bottom - top) / 2),
                   {static_cast<int32_t>((left + right) / 2), static_cast<int32_t>((top + bottom) / 2)}};
  }
}

LsFaceProtection::LsFaceProtection(std::span<const LsFace> faces) : active_(faces.size() >= 2) {
  if (!active_) return;
  std::array<LsFaceEllipse, 4> ellipses{};
  LsFace_Ellipses(faces.first(std::min(faces.size(), ellipses.size())), ellipses.data());
  for (const auto& [a, b, center] : ellipses) {
    // Skips the zeroed slots beyond the last face, and empty rectangles, for which the inverse
    // squares would be infinite.
    if (std::min(a * a, b * b) <= 0.01f) continue;
    zones_[count_++] = {static_cast<float>(center.x), static_cast<float>(center.y), 1 / (a * a), 1 / (b * b)};
  }
}

}  // namespace zeph
