/*
 * Tracks points by matching a small window between two image pyramids, from the coarsest level to
 * full resolution. Both pyramids are finished before any tracking starts and are then only read,
 * while the tracks are split into bands that each own a window. At each level the patch and its
 * gradient sums are taken once from the first image, and repeated steps move the position in the
 * second. Each level hands its position, doubled, to the next finer one, and the outcome at level
 * 0 decides whether the track holds.
 */
#include "calib/online/tracker.h"

#include <cfloat>
#include <cmath>

#include "base/bands.h"
#include "calib/online/pyramid.h"
#include "calib/online/track_window.h"

namespace zeph {
namespace {

constexpr int kTrackingTasks = 4;
constexpr int kMinWindowSide = 3;

/// Two steps in a row that cancel to within this many pixels oscillate.
constexpr double kOscillationTolerance = 0.01;

// `kStartsOutside` is kept apart from `kLost` because it also resets the track's error.
enum class LevelOutcome { kRefined, kStartsOutside, kLost };

float MinEigenvaluePerPixel(const GradientMoments& m, Size window) {
  // The difference of the two eigenvalues of the 2 x 2 matrix. For xx 6, yy 3 and xy 2 it is 5, so
  // the smaller one is (9 - 5) / 2 = 2 before the division by the pixel count.
  const float spread = std::sqrt((m.xx - m.yy) * (m.xx - m.yy) + 4 * m.xy * m.xy);
  return (m.yy + m.xx - spread) / static_cast<float>(2 * window.width * window.height);
}

bool Cancel(TrackPoint step, TrackPoint previous) {
  const TrackPoint net = step + previous;
  return std::abs(net.x) < kOscillationTolerance && std::abs(net.y) < kOscillationTolerance;
}

/// Moves `track.to` by Gauss-Newton steps until the window there looks like the one around `from`. Both are in the
/// level's pixels.
LevelOutcome RectRefine_TrackLevel(ConstView<uint8_t> first, ConstView<uint8_t> second, TrackPoint from,
                                   const TrackParams& params, TrackWindow& window, FeatureTrack& track) {
  // Converts between the centre, which tracks store, and the top-left pixel, which `TrackWindow`
  // expects. A 21 x 11 window is offset by 10 and 5; an even side gives a half pixel.
  const TrackPoint halfWindow{(params.window.width - 1) * 0.5f, (params.window.height - 1) * 0.5f};
  const std::optional<GradientMoments> moments = window.takePatch(first, from - halfWindow);
  if (!moments) return LevelOutcome::kStartsOutside;

  const auto [xx, xy, yy] = *moments;
  const float determinant = xx * yy - xy * xy;
  const float minEigenvalue = MinEigenvaluePerPixel(*moments, params.window);
  // Stored before the texture test, so a rejected window reports its value too. Finer levels
  // overwrite it.
  if (params.flags & TRACK_FLAG_MIN_EIG_ERROR) track.error = minEigenvalue;
  // The determinant is a divisor below, so a value near 0 has to be turned away here.
  if (minEigenvalue < static_cast<float>(params.minEigThreshold) || determinant < FLT_EPSILON) {
    return LevelOutcome::kLost;
  }

  TrackPoint position = track.to - halfWindow, previous;
  for (int iteration = 0; iteration < params.maxIterations; ++iteration) {
    const std::optional<TrackPoint> b = window.measureMismatch(second, position);
    if (!b) return LevelOutcome::kLost;
    // Solves the 2 x 2 system for minus the mismatch by Cramer's rule. With xx 4, yy 2, xy 0 and a
    // mismatch of (1, 1) the determinant is 8 and the step (-0.25, -0.5).
    const TrackPoint step = TrackPoint{xy * b->y - yy * b->x, xy * b->x - xx * b->y} * (1 / determinant);
    position = position + step;
    // Written before the stopping tests, so the final step counts, and a later loss leaves the
    // last position reached.
    track.to = position + halfWindow;
    if (double{step.x} * step.x + double{step.y} * step.y <= params.epsilon * params.epsilon) break;
    // In the first iteration `previous` is still 0, and any tiny step would seem to cancel against
    // it.
    if (iteration > 0 && Cancel(step, previous)) {
      // Settles halfway between the last two positions: going from 10 to 10.3 and back to 10 ends
      // at 10.15.
      track.to = track.to - step * 0.5f;
      break;
    }
    previous = step;
  }
  return LevelOutcome::kRefined;
}

void TrackCoarseToFine(const TrackerPyramid& first, const TrackerPyramid& second, const TrackParams& params,
                       TrackWindow& window, FeatureTrack& track) {
  // Read before the loop, which overwrites `track.to`.
  const TrackPoint start = params.flags & TRACK_FLAG_INITIAL_GUESS ? track.to : track.from;
  LevelOutcome outcome = LevelOutcome::kLost;
  for (int level = params.maxLevel; level >= 0; --level) {
    const float scale = 1.0f / static_cast<float>(1 << level);
    // At level 3 a start at 80 becomes 10; each finer level then doubles the position reached so
    // far.
    track.to = level == params.maxLevel ? start * scale : track.to * 2;
    // A failure at a coarse level does not end the loop. The next level goes on from the position
    // left in `track.to` and replaces the outcome.
    outcome =
        RectRefine_TrackLevel(first.levels[level], second.levels[level], track.from * scale, params, window, track);
  }
  track.tracked = outcome == LevelOutcome::kRefined;
  if (outcome == LevelOutcome::kStartsOutside) track.error = 0;
}

}  // namespace

Result RectRefine_TrackPyrLK(TaskPool* pool, MemMgr* memory, ConstView<uint8_t> first, ConstView<uint8_t> second,
                             std::span<FeatureTrack> tracks, const TrackParams& params) {
  if (params.window.width < kMinWindowSide || params.window.height < kMinWindowSide || params.maxLevel < 0 ||
      tracks.empty() || !SameSize(first, second)) {
    return PERR_INVALID_ARG;
  }
  const ConstView<uint8_t> planes[] = {first, second};
  TrackerPyramid pyramids[2];
  RETURN_IF_FAILED(RunTasks(pool, 2, [&](int index) {
    return RectRefine_BuildPyramid(memory, planes[index], params.window, params.maxLevel, pyramids[index]);
  }));
  // A window holds scratch data, so each band allocates its own. Bands cover separate tracks and
  // need no lock.
  return RunBands(pool, kTrackingTasks, static_cast<int>(tracks.size()), [&](RowRange share) -> Result {
    TrackWindow window;
    RETURN_IF_FAILED(window.allocate(memory, params.window));
    for (int i = share.begin; i < share.end; ++i)
      TrackCoarseToFine(pyramids[0], pyramids[1], params, window, tracks[i]);
    return POK;
  });
}

}  // namespace zeph
