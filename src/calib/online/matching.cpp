/*
 * Follows corner tracks from the main to the aux plane and reduces them to plausible point pairs.
 * RectRefine_TrackCandidates tracks once, takes the dominant displacement from histograms of the
 * result, tracks again into an aux plane moved by it, and prefers the tracks on which both passes
 * agree. RectRefine_ConsistentPairs then works on the finished tracks and removes those with
 * unusual row differences or black pixels nearby.
 */
#include "calib/online/matching.h"

#include <cmath>
#include <numeric>

#include "base/border.h"
#include "base/numeric.h"

namespace zeph {
namespace {

constexpr int kMaxShift = 128;  // pixels either way
constexpr int kMinShiftVotes = 4;
constexpr int kMinColumnShift = 5;
constexpr int kSpanOutliersPerMille = 50;

constexpr size_t kMinAgreeingTracks = 20;
constexpr float kAgreementTolerances[] = {2, 3, 4, 5};  // pixels

constexpr int kBlackClearance = 2;  // pixels around a main point

// Bin i counts the displacement i - kMaxShift, so 128 stands for no movement and the 257 bins
// cover -128 to 128.
struct ShiftHistogram {
  std::array<int, 2 * kMaxShift + 1> counts{};

  int peak() const { return std::ranges::max(counts); }
  int mode() const { return static_cast<int>(std::ranges::max_element(counts) - counts.begin()) - kMaxShift; }

  /// For a histogram that is not empty.
  int span() const {
    // A twentieth of the votes, rounded: 5 of 100. Each walk from an end stops at the bin where
    // the running sum exceeds that, and its distance from the middle bin is the reach. If the
    // sixth-lowest vote lies in bin 120, the reach is 8. Without votes the sum would never exceed
    // 0 and the walk would leave the array.
    const int outliers = (kSpanOutliersPerMille * std::accumulate(counts.begin(), counts.end(), 0) + 500) / 1000;
    const auto reach = [&](auto bin) {
      int steps = 0;
      for (int sum = *bin; sum <= outliers; sum += *++bin) ++steps;
      return std::abs(steps - kMaxShift);
    };
    return std::max(reach(counts.begin()), reach(counts.rbegin()));
  }
};

Result Track(TaskPool* pool, MemMgr* memory, const RefinePlanes& planes, const TrackParams& params,
             std::span<FeatureTrack> tracks) {
  const Result result = RectRefine_TrackPyrLK(pool, memory, planes.main, planes.aux, tracks, params);
  return result == PERR_INVALID_ARG ? Result{PERR_BAD_STATE} : result;
}

// Both lists must hold the same corners in the same order, as they are compared index by index.
// The positions kept are those of the first pass.
Vector<FeatureTrack> AgreeingTracks(std::span<const FeatureTrack> first, std::span<const FeatureTrack> second,
                                    float tolerance) {
  Vector<FeatureTrack> agreeing;
  agreeing.reserve(first.size());
  for (size_t i = 0; i < first.size(); ++i) {
    const TrackPoint gap = second[i].to - first[i].to;
    if (first[i].tracked && second[i].tracked && std::abs(gap.x) < tolerance && std::abs(gap.y) < tolerance) {
      agreeing.push_back(first[i]);
    }
  }
  return agreeing;
}

Point NearestPixel(TrackPoint point) { return {SaturateCast<int>(point.x + 0.5f), SaturateCast<int>(point.y + 0.5f)}; }

bool HasBlackNearby(ConstView<uint8_t> plane, Point centre) {
  const Rect around = Rect_Clip({centre.x - kBlackClearance, centre.y - kBlackClearance, centre.x + kBlackClearance + 1,
                                 centre.y + kBlackClearance + 1},
                                plane.size());
  for (int y = around.top; y < around.bottom; ++y) {
    if (std::memchr(&plane.at(around.left, y), 0, Rect_Width(around))) return true;
  }
  return false;
}

float RowDifference(const FeatureTrack& track) { return std::abs(track.from.y - track.to.y); }

}  // namespace

ShiftEstimate RectRefine_EstimateShift(std::span<const FeatureTrack> tracks) {
  ShiftHistogram columns, rows;
  for (const FeatureTrack& track : tracks) {
    const TrackPoint displacement = track.from - track.to;
    const int column = SaturateCast<int>(displacement.x + kMaxShift),
              row = SaturateCast<int>(displacement.y + kMaxShift);
    // A track votes in both histograms or in neither, so their totals are equal.
    if (!track.tracked || std::min(column, row) < 0 || std::max(column, row) > 2 * kMaxShift) continue;
    ++columns.counts[column];
    ++rows.counts[row];
  }
  // The minimum peak also guarantees the votes that span() needs.
  if (columns.peak() < kMinShiftVotes || rows.peak() < kMinShiftVotes) return {};
  const int mode = columns.mode();
  // Keeps the sign but makes the shift at least 5 long: 3 and 0 become 5, -2 becomes -5. A column
  // shift of 0 therefore means that there is no estimate.
  const int columnShift = mode < 0 ? std::min(mode, -kMinColumnShift) : std::max(mode, kMinColumnShift);
  return {{columnShift, rows.mode()}, {columns.span(), rows.span()}};
}

void RectRefine_ShiftPlane(ConstView<uint8_t> src, Point shift, View<uint8_t> dst) {
  // Columns from `left` up to `right` have a source pixel. At width 10, a shift of 3 gives 3 and
  // 10, a shift of -3 gives 0 and 7. A shift beyond the width makes the two equal, and a single
  // edge pixel fills the row.
  const int width = src.width, left = Clamp(shift.x, 0, width), right = Clamp(width + shift.x, 0, width);
  for (int y = 0; y < src.height; ++y) {
    const uint8_t* from = src.row(Border_Replicate(y - shift.y, src.height));
    uint8_t* to = dst.row(y);
    std::fill(to, to + left, from[0]);
    if (left < right) std::memcpy(to + left, from + (left - shift.x), right - left);
    std::fill(to + right, to + width, from[width - 1]);
  }
}

Result RectRefine_TrackShifted(TaskPool* pool, MemMgr* memory, const RefinePlanes& planes,
                               const ShiftEstimate& estimate, double minEigThreshold, std::span<FeatureTrack> tracks) {
  constexpr Size kSmallestWindow{11, 9}, kLargestWindow = TrackParams{}.window;
  // A quarter of the span, made odd by the lowest bit, then clamped: a span of 50 gives 12, then
  // 13.
  const Size window{Clamp(estimate.span.width >> 2 | 1, kSmallestWindow.width, kLargestWindow.width),
                    Clamp(estimate.span.height >> 2 | 1, kSmallestWindow.height, kLargestWindow.height)};
  Plane<uint8_t> shifted;
  RETURN_IF_FAILED(shifted.allocate(planes.aux.size(), memory));
  // The shift is main minus aux, so points with the dominant displacement now lie at about the
  // same position in both planes.
  RectRefine_ShiftPlane(planes.aux, estimate.shift, shifted);
  RETURN_IF_FAILED(
      Track(pool, memory, {planes.main, shifted}, {.window = window, .minEigThreshold = minEigThreshold}, tracks));
  const TrackPoint shift{static_cast<float>(estimate.shift.x), static_cast<float>(estimate.shift.y)};
  // Undoes the move of the plane, so that these positions can be compared with those of the first
  // pass.
  for (FeatureTrack& track : tracks) track.to = track.to - shift;
  return POK;
}

Result RectRefine_TrackCandidates(TaskPool* pool, MemMgr* memory, const RefinePlanes& planes,
                                  Vector<FeatureTrack>& tracks) {
  constexpr TrackParams kParams;
  RETURN_IF_FAILED(Track(pool, memory, planes, kParams, tracks));
  const ShiftEstimate estimate = RectRefine_EstimateShift(tracks);
  if (estimate.shift.x == 0) return POK;

  Vector<FeatureTrack> second = tracks;
  RETURN_IF_FAILED(RectRefine_TrackShifted(pool, memory, planes, estimate, kParams.minEigThreshold, second));
  // The strictest tolerance that leaves 20 tracks wins. If even 5 pixels leaves fewer, the first
  // pass stays as it was.
  for (const float tolerance : kAgreementTolerances) {
    if (Vector<FeatureTrack> agreeing = AgreeingTracks(tracks, second, tolerance);
        agreeing.size() >= kMinAgreeingTracks) {
      tracks = std::move(agreeing);
      break;
    }
  }
  return POK;
}

Vector<PointPair> RectRefine_ConsistentPairs(ConstView<uint8_t> main, std::span<const FeatureTrack> tracks) {
  float sum = 0;
  int count = 0;
  for (const FeatureTrack& track : tracks) {
    if (!track.tracked) continue;
    sum += RowDifference(track);
    ++count;
  }
  if (count == 0) return {};

  // Twice the mean: differences of 1, 1, 1 and 9 rows have a mean of 3 and a limit of 6, which
  // drops the last.
  const float rowLimit = 2 * (sum / count);
  Vector<PointPair> pairs;
  pairs.reserve(count);
  for (const FeatureTrack& track : tracks) {
    // A perfectly rectified pair has a limit of 0.
    if (!track.tracked || !(RowDifference(track) < rowLimit || RowDifference(track) == 0)) continue;
    // On purpose the aux position, too, is looked up in the main plane.
    const Point inAux = NearestPixel(track.to);
    if (!main.contains(inAux.x, inAux.y) || main.at(inAux.x, inAux.y) == 0) continue;
    if (HasBlackNearby(main, NearestPixel(track.from))) continue;
    pairs.push_back({track.from.x, track.from.y, track.to.x, track.to.y});
  }
  return pairs;
}

}  // namespace zeph
