/*
 * Tracks keypoints by shifting a window until it matches the reference's template. Preparation
 * detects the points and samples the templates; tracking then refines each point on the half, base
 * and, if present, full level, handing the estimate on. Positions count from the inner views, so
 * kMargin comes off after detection and goes back on when pairs are written.
 */
#include "lowlight/fusion/registration/tracker.h"

#include <cfloat>

#include "base/bands.h"
#include "base/vectorised.h"
#include "lowlight/fusion/registration/keypoints.h"
#include "lowlight/fusion/registration/window.h"

namespace zeph {
namespace {

constexpr RegPoint kMargin{kLkWindow, kLkWindow};
constexpr int kMaxIterations = 30;
constexpr double kMinStep = 0.01;
constexpr float kMinEigenvalue = 1e-4f;

struct TrackedPoint {
  RegPoint position;
  bool found = false;
};

/// The step that brings the window nearer to the template.
ZEPH_VECTORISED RegPoint NewtonStep(ConstView<uint8_t> image, const LkWindow& window, const LkTemplate& wanted) {
  int64_t sumX = 0, sumY = 0;
  for (int y = 0; y < kLkWindow; ++y) {
    const uint8_t* pixels = &image.at(window.left, window.top + y);
    // With Scharr gradients up to 4080 and differences up to 8160, a row of 21 products stays near
    // 700 million and fits an int; the whole window needs 64 bits.
    int rowX = 0, rowY = 0;
    for (int x = 0; x < kLkWindow; ++x) {
      const int difference = window.intensity(pixels, pixels + image.pitch, x) - wanted.intensity[y][x];
      rowX += difference * wanted.dx[y][x];
      rowY += difference * wanted.dy[y][x];
    }
    sumX += rowX;
    sumY += rowY;
  }
  const float b1 = static_cast<float>(sumX) * kLkSumScale, b2 = static_cast<float>(sumY) * kLkSumScale;
  // Cramer's rule for the 2x2 system, negated to move against the difference: g11 = g22 = 2, g12 =
  // 0, b1 = 1 and b2 = 0 give (-0.5, 0).
  return RegPoint{wanted.g12 * b2 - wanted.g22 * b1, wanted.g12 * b1 - wanted.g11 * b2} * (1 / wanted.determinant);
}

/// Improves `estimate` on one level. False when the template has no corner or the window leaves the level.
bool Refine(ConstView<uint8_t> image, const LkTemplate& wanted, RegPoint& estimate) {
  // The all-zero template of a window off the level also ends here, which keeps NewtonStep from
  // dividing by zero.
  if (wanted.determinant < FLT_EPSILON || wanted.minEigenvalue < kMinEigenvalue) return false;
  RegPoint corner = estimate - kLkHalfWindow, previous;
  for (int iteration = 0; iteration < kMaxIterations; ++iteration) {
    const LkWindow window(corner);
    if (!window.fits(image.size())) return false;
    const RegPoint step = NewtonStep(image, window, wanted);
    corner = corner + step;
    estimate = corner + kLkHalfWindow;
    if (double{step.x} * step.x + double{step.y} * step.y <= kMinStep * kMinStep) break;
    // Steps that cancel, such as 0.3 and -0.295, mean the window jumps to and fro, so half the
    // last one is taken back to land midway. The first iteration is exempt because `previous` is
    // still zero, and a step of (0.009, 0.009) would pass.
    const bool oscillates = std::abs(step.x + previous.x) < kMinStep && std::abs(step.y + previous.y) < kMinStep;
    if (iteration > 0 && oscillates) {
      estimate = estimate - step * 0.5f;
      break;
    }
    previous = step;
  }
  return true;
}

/// Only the base level decides whether the point is found.
TrackedPoint TrackPoint(const RegTracker& tracker, const LkPyramid& pyramid, int index) {
  const auto refine = [&](LkLevel level, RegPoint& estimate) {
    return Refine(pyramid[level].view(), tracker.templates[level][index], estimate);
  };
  const RegPoint start = tracker.positions[index], halfStart = Lk_PositionOnLevel(start, kLkHalf);
  RegPoint estimate = halfStart;
  refine(kLkHalf, estimate);
  estimate = start + (estimate - RegPoint{std::floor(halfStart.x), std::floor(halfStart.y)}) * 2;
  if (!refine(kLkBase, estimate)) return {};
  if (Lk_HasFullLevel(pyramid)) {
    // Both levels have a 21-pixel margin, hence the offset: 100 becomes 4 * 100 + 63 = 463, and
    // both mean pixel 484 of the frame.
    estimate = Lk_PositionOnLevel(estimate, kLkFull);
    refine(kLkFull, estimate);
  }
  return {estimate, true};
}

Result Lk_TrackPoints(const RegTracker& tracker, TaskPool* pool, const LkPyramid& pyramid,
                      std::span<TrackedPoint> points) {
  return RunBands(pool, static_cast<int>(points.size()), [&](RowRange range) {
    for (int index = range.begin; index < range.end; ++index) points[index] = TrackPoint(tracker, pyramid, index);
  });
}

}  // namespace

Result RegTracker_PrepareReference(RegTracker& tracker, MemMgr* memory, TaskPool* pool, const PlaneImage& reference,
                                   ConstView<uint8_t> mask, const CellFlags& flags) {
  if (!reference.pPlane[0]) return PERR_INVALID_ARG;
  LkPyramid pyramid;
  RETURN_IF_FAILED(Lk_LayOutPyramid(memory, PlaneImage_Size(reference), tracker.scale, pyramid));
  RETURN_IF_FAILED(Lk_BuildFramePyramid(pool, reference, pyramid));
  const ConstView<uint8_t> image =
      Lk_HasFullLevel(pyramid) ? pyramid[kLkQuarterImage].view() : PlaneImage_Plane(reference, 0);
  RETURN_IF_FAILED(Kp_DetectReference(pool, image, mask, flags, tracker.positions));
  // Detection saw the margin too, so column 5 becomes -16. Its window would start at -26, off the
  // level, and its template stays zero.
  for (RegPoint& position : tracker.positions) position = position - kMargin;
  return Lk_PrepareTemplates(memory, pool, pyramid, tracker.positions, tracker.templates);
}

Result RegTracker_TrackFrame(const RegTracker& tracker, TaskPool* pool, const PlaneImage& frame, LkPyramid& pyramid,
                             FusionVec<RegPair>& pairs) {
  RETURN_IF_FAILED(Lk_BuildFramePyramid(pool, frame, pyramid));
  FusionVec<TrackedPoint> points(tracker.positions.size());
  RETURN_IF_FAILED(Lk_TrackPoints(tracker, pool, pyramid, points));
  pairs.clear();
  for (size_t index = 0; index < points.size(); ++index) {
    if (!points[index].found) continue;
    // The reference position is scaled up from the base level, while the tracked one is already in
    // full-size pixels and lacks only the margin.
    pairs.push_back(
        {(tracker.positions[index] + kMargin) * static_cast<float>(tracker.scale), points[index].position + kMargin});
  }
  return POK;
}

}  // namespace zeph
