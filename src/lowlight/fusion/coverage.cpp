/*
 * Decides which frames still cover enough of the reference, and how much border to give up for
 * those that do. The ends of the border cells are mapped through a frame's motion model, and the
 * distance by which they land outside the frame is the strip it leaves uncovered. The strips pass
 * from frame to frame in one record, so the order of the frames matters. At the end that record
 * becomes the margins of the valid rectangle.
 */
#include "lowlight/fusion/coverage.h"

#include <cmath>
#include <optional>

namespace zeph {
namespace {

enum Side { kTop, kBottom, kLeft, kRight };
constexpr std::array kSides{kTop, kBottom, kLeft, kRight};

// In pixels.
constexpr int kWidestStrip = 1000;
constexpr int kIgnoredStrip = 8;
// For a side of 1200 this is 168; for 198 it is 1, which lets only a strip of 0 pass; below 198 it
// is 0 or less, which a strip of 0 already reaches.
constexpr int StripLimit(int length) { return length / 6 - 32; }

struct Strips {
  std::array<int, 4> widestSoFar{};
  // The widest strip so far never shrinks, so taking the minimum with it holds the first value
  // below the initial one: strips of 20 and then 40 report 20.
  std::array<int, 4> reported{kWidestStrip, kWidestStrip, kWidestStrip, kWidestStrip};
};

/// Rounded half away from zero; nothing when that is no integer.
std::optional<Point> MapPoint(const FusionHomography& h, Point point) {
  constexpr float kIntegerRange = 2147483648.0f;
  const auto x = static_cast<float>(point.x), y = static_cast<float>(point.y);
  const float w = h[6] * x + h[7] * y + h[8];
  if (w == 0) return {};
  const float mappedX = (h[0] * x + h[1] * y + h[2]) / w, mappedY = (h[3] * x + h[4] * y + h[5]) / w;
  // Written as a negated test so that NaN is turned away too.
  if (!(std::abs(mappedX) < kIntegerRange && std::abs(mappedY) < kIntegerRange)) return {};
  const auto round = [](float value) { return SaturateCast<int32_t>(value + (value > 0 ? 0.5f : -0.5f)); };
  return Point{round(mappedX), round(mappedY)};
}

/// How far the ends of border cell `index` fall outside the frame; nothing when that is too far.
std::optional<int> CellExcess(const FusionMotion& motion, int grid, Size size, Side side, int index) {
  const bool horizontal = side == kTop || side == kBottom, far = side == kBottom || side == kRight;
  const int along = horizontal ? size.width : size.height, across = horizontal ? size.height : size.width;
  const int line = far ? grid - 1 : 0, edge = far ? across - 1 : 0, cellLength = DivideRoundingUp(along, grid);
  // The cells lie row by row: with a grid of 4, the bottom side uses cells 12 to 15 and the right
  // side 3, 7, 11 and 15.
  const FusionHomography& model =
      grid == 1 ? motion.global : motion.cells[horizontal ? line * grid + index : index * grid + line];

  int64_t excess = 0;
  for (const int position : {index * cellLength, std::min((index + 1) * cellLength, along - 1)}) {
    const std::optional<Point> mapped = MapPoint(model, horizontal ? Point{position, edge} : Point{edge, position});
    if (!mapped) return {};
    const int64_t reached = horizontal ? mapped->y : mapped->x;
    // With a height of 1200, a bottom point mapped to y = 1230 gives 30, and a top point mapped to
    // y = -30 gives the same. Points that land inside give negative values, which the initial 0
    // absorbs. 64 bits let even the lowest int be negated.
    excess = std::max(excess, far ? reached - across : -reached);
  }
  if (excess >= StripLimit(across)) return {};
  return static_cast<int>(excess);
}

/// Records the frame's strips as far as they pass.
bool PassesAllSides(const FusionMotion& motion, int grid, Size size, Strips& strips) {
  for (const Side side : kSides) {
    for (int index = 0; index < grid; ++index) {
      const std::optional<int> excess = CellExcess(motion, grid, size, side, index);
      if (!excess) return false;
      strips.widestSoFar[side] = std::max(strips.widestSoFar[side], *excess);
    }
    strips.reported[side] = std::min(strips.reported[side], strips.widestSoFar[side]);
  }
  return true;
}

}  // namespace

FusionCoverage Fusion_TestBorders(std::span<const FusionMotion> motions, int reference, int grid, Size size) {
  FusionCoverage coverage;
  Strips strips;
  for (int frame = 0; frame < std::ssize(motions); ++frame) {
    // Tested on a copy, so that with a global model a rejected frame leaves no trace of the sides
    // it passed before it failed.
    Strips updated = strips;
    const bool passes = frame == reference || PassesAllSides(motions[frame], grid, size, updated);
    if (passes) coverage.kept.push_back(frame);
    if (passes || grid > 1) strips = updated;  // on the grid, a rejected frame's passing cells count too
  }

  const auto margin = [&](Side side) {
    const int even = AlignUp(strips.reported[side], 2);
    // A strip of 8 gives no margin, while one of 9 is rounded up to 10 and does. With the
    // reference alone the reported strips may still hold their initial value, hence the test of
    // the count.
    return coverage.kept.size() > 1 && even > kIgnoredStrip ? even : 0;
  };
  coverage.valid = {margin(kLeft), margin(kTop), size.width - margin(kRight), size.height - margin(kBottom)};
  return coverage;
}

}  // namespace zeph
