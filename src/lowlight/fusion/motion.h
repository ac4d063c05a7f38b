// How a frame lies against the reference: what the registration finds and the merge follows.
#pragma once

#include <array>

#include "base/geometry.h"

namespace zeph {

/// Row-major 3 x 3. It maps the reference's (x, y) to the frame's ((h0 x + h1 y + h2) / w, (h3 x + h4 y + h5) / w),
/// with w = h6 x + h7 y + h8.
using FusionHomography = std::array<float, 9>;

inline constexpr FusionHomography kFusionIdentity{1, 0, 0, 0, 1, 0, 0, 0, 1};

/// Large frames are cut into this many cells each way, of (side + 11) / 12 pixels.
inline constexpr int kFusionGrid = 12;
inline constexpr int kFusionCells = kFusionGrid * kFusionGrid;

constexpr bool Fusion_IsLargeFrame(Size size) { return size.width >= 1080 && size.height >= 720; }

/// The cells each way for frames of this size.
constexpr int Fusion_GridSize(Size size) { return Fusion_IsLargeFrame(size) ? kFusionGrid : 1; }

/// A new record is no motion at all.
struct FusionMotion {
  FusionMotion() { cells.fill(kFusionIdentity); }

  FusionHomography global = kFusionIdentity;
  std::array<FusionHomography, kFusionCells> cells;  ///< row-major; a grid of 1 has only the first
  FusionHomography foreground{};                     ///< of the masked subject; all zero when there is none
};

/// The same motion between images of half the size.
constexpr FusionHomography FusionHomography_Halve(const FusionHomography& h) {
  return {h[0], h[1], h[2] * 0.5f, h[3], h[4], h[5] * 0.5f, h[6] * 2, h[7] * 2, h[8]};
}

}  // namespace zeph
