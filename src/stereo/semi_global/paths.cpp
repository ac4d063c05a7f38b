/*
 * Turns matching costs into path values along four directions and gathers them in the sums.
 * PathState carries one path from pixel to pixel, and PathStepper does the arithmetic of one step
 * for all disparities. For any pixel setVertical() has to come first, because its downward walk
 * overwrites the sums, while its upward walk and addHorizontal() add to them. Calls share only the
 * costs, the guide and the sums, and keep their own path states.
 */
#include "stereo/semi_global/paths.h"

#include <cstdlib>
#include <limits>

#include "base/vectorised.h"

namespace zeph {
namespace {

template <typename Path>
constexpr Path kUnreachable = std::numeric_limits<Path>::max();

/// One path on its way. The values of its last pixel and of the next one take turns in two cells, each between borders
/// that are never the cheapest choice.
template <typename Path, int kLanes>
struct alignas(kVolumeLaneMultiple) PathState {
  static constexpr int kBorder = kVolumeLaneMultiple;

  std::array<Path, 2 * (kBorder + kLanes) + kBorder> values;
  Path least;

  Path* cell(int turn) { return &values[kBorder + (turn & 1) * (kBorder + kLanes)]; }

  /// With zeros behind it, the first pixel of a path keeps its costs.
  void restart() {
    values.fill(kUnreachable<Path>);
    // Both cells are cleared because a column may enter the region on an odd turn and would then
    // read the second cell first.
    for (int turn = 0; turn < 2; ++turn) std::fill_n(cell(turn), kLanes, 0);
    least = 0;
  }
};

template <typename Path, typename Sum, int kLanes>
class PathStepper {
 public:
  using State = PathState<Path, kLanes>;

  explicit PathStepper(const SgmPaths<Path, Sum>& paths) : smallPenalty_(static_cast<Path>(paths.smallPenalty)) {
    // ORed into each value, this leaves real disparities alone and lifts the padding lanes to the
    // maximum, so that they supply neither the least value nor a cheap neighbour to the next
    // pixel.
    for (int i = 0; i < kLanes; ++i) padding_[i] = i < paths.costs.count() ? 0 : kUnreachable<Path>;
    for (int i = 0; i < 256; ++i) jumpSurcharges_[i] = static_cast<Path>(paths.jumpPenalties[i] - paths.smallPenalty);
  }

  /// Takes a path to its next pixel, across a step of `edge` levels in the guide.
  template <bool kAddToSums>
  void advance(State& state, int turn, int edge, const uint8_t* costs, Sum* sums) const {
    state.least = step<kAddToSums>(state.cell(turn), state.least, jumpSurcharges_[std::abs(edge)], costs,
                                   padding_.data(), state.cell(turn + 1), sums);
  }

 private:
  // Example with small penalty 3 and jump penalty 12, so a surcharge of 9: for values 10, 4, 20
  // with least 4, the third disparity can stay for 20, come from its neighbour for 4 + 3, or jump
  // for 4 + 9 + 3. It takes 7, and with a cost of 5 becomes 7 - 4 + 5 = 8.
  template <bool kAddToSums>
  Path step(const Path* __restrict before, Path leastBefore, Path jumpSurcharge, const uint8_t* __restrict costs,
            const Path* __restrict padding, Path* __restrict after, Sum* __restrict sums) const {
    // The small penalty is added after the choice between step and jump, so that nothing needs to saturate.
    const Path jump = leastBefore + jumpSurcharge, smallPenalty = smallPenalty_;
    Path least = kUnreachable<Path>;
    for (int i = 0; i < kLanes; ++i) {
      const Path stay = before[i], lower = before[i - 1], higher = before[i + 1];
      const Path change = std::min(std::min(lower, higher), jump) + smallPenalty;
      // Subtracting the last least bounds a value by its cost plus the jump penalty, however long
      // the path; without it the values would grow until Path overflows.
      const Path value = static_cast<Path>(std::min(stay, change) - leastBefore + costs[i]) | padding[i];
      after[i] = value;
      sums[i] = kAddToSums ? sums[i] + value : value;
      least = std::min(least, value);
    }
    return least;
  }

  alignas(kVolumeLaneMultiple) std::array<Path, kLanes> padding_;
  std::array<Path, 256> jumpSurcharges_;
  Path smallPenalty_;
};

/// kDirection is 1 for the downward paths, which set the sums, and -1 for the upward ones, which add to them.
template <int kDirection, typename Path, typename Sum, int kLanes>
ZEPH_VECTORISED void WalkColumns(const SgmPaths<Path, Sum>& paths, RowRange columns, PathState<Path, kLanes>* states) {
  const PathStepper<Path, Sum, kLanes> stepper(paths);
  const StereoRegion& region = paths.costs.region();
  const int height = region.size.height;
  for (int i = 0; i < columns.size(); ++i) states[i].restart();
  int turn = 0;
  for (int y = kDirection > 0 ? 0 : height - 1; y >= 0 && y < height; y += kDirection) {
    const PixelSpan span = region.row(y, columns);
    if (span.empty()) continue;
    const uint8_t* guide = paths.guide.row(y);
    // The clamp only keeps the read inside the guide. At the start of a path the edge has no
    // effect, as staying at zero already costs nothing.
    const uint8_t* guideBefore = paths.guide.row(Clamp(y - kDirection, 0, height - 1));
    const uint8_t* costs = paths.costs.pixel(span.first, y);
    Sum* sums = paths.sums.pixel(span.first, y);
    const ptrdiff_t toNextRow = paths.costs.distanceDown(y, kDirection);
    for (int x = span.first; x < span.end; ++x, costs += kLanes, sums += kLanes) {
      StereoVolume_Prefetch<kLanes>(costs, toNextRow);
      StereoVolume_Prefetch<kLanes>(sums, toNextRow);
      stepper.template advance<(kDirection < 0)>(states[x - columns.begin], turn, guide[x] - guideBefore[x], costs,
                                                 sums);
    }
    ++turn;
  }
}

/// Each step of a path waits for the one before it, so both paths of several rows take turns.
template <typename Path, typename Sum, int kLanes>
ZEPH_VECTORISED void WalkRows(const SgmPaths<Path, Sum>& paths, RowRange rows) {
  constexpr int kLookAhead = 8;  // pixels
  struct Row {
    PathState<Path, kLanes> rightward, leftward;
    const uint8_t* guide;
    const uint8_t* costs;
    Sum* sums;
    int length = 0;
  };
  std::array<Row, SgmPaths<Path, Sum>::kRowGroup> group;
  int longest = 0;
  for (int y = rows.begin; y < rows.end; ++y) {
    const PixelSpan span = paths.costs.region().row(y);
    if (span.empty()) continue;
    Row& row = group[y - rows.begin];
    row.rightward.restart();
    row.leftward.restart();
    row.guide = paths.guide.row(y) + span.first;
    row.costs = paths.costs.pixel(span.first, y);
    row.sums = paths.sums.pixel(span.first, y);
    row.length = span.size();
    longest = std::max(longest, row.length);
  }

  const PathStepper<Path, Sum, kLanes> stepper(paths);
  for (int turn = 0; turn < longest; ++turn) {
    for (Row& row : group) {
      if (turn >= row.length) continue;
      const auto advance = [&](PathState<Path, kLanes>& state, ptrdiff_t x, int direction) {
        // The first pixel has no predecessor inside the span, so it is compared with itself.
        const ptrdiff_t from = turn > 0 ? x - direction : x;
        StereoVolume_Prefetch<kLanes>(row.costs + x * kLanes, direction * kLookAhead * kLanes);
        StereoVolume_Prefetch<kLanes>(row.sums + x * kLanes, direction * kLookAhead * kLanes);
        stepper.template advance<true>(state, turn, row.guide[x] - row.guide[from], row.costs + x * kLanes,
                                       row.sums + x * kLanes);
      };
      // The two paths meet in the middle of the row; taking them one after the other lets both add
      // to the same sums there.
      advance(row.rightward, turn, 1);
      advance(row.leftward, row.length - 1 - turn, -1);
    }
  }
}

}  // namespace

// Penalties of 10 and 50 give 50 for edges below 3, 40 below 8, 30 below 20 and 20 from there on.
// With small <= large no entry falls below the small penalty, so the surcharges of PathStepper are
// never negative.
SgmPenaltyTable Stereo_BuildSgmPenaltyTable(SgmPenalties penalties) {
  SgmPenaltyTable table;
  for (int edge = 0; edge < 256; ++edge) {
    const int quarters = edge < 3 ? 4 : edge < 8 ? 3 : edge < 20 ? 2 : 1;
    table[edge] = penalties.small + (penalties.large - penalties.small) * quarters / 4;
  }
  return table;
}

template <typename Path, typename Sum>
Result SgmPaths<Path, Sum>::setVertical(MemMgr* memory, RowRange columns) const {
  return StereoVolume_WithLanes(costs.lanes(), [&](auto lanes) -> Result {
    Buffer<PathState<Path, lanes()>> states;
    // One state per column, allocated before the first write, so a failure here leaves the sums
    // untouched.
    RETURN_IF_FAILED(states.allocate(columns.size(), memory));
    WalkColumns<1>(*this, columns, states.data());
    WalkColumns<-1>(*this, columns, states.data());
    return POK;
  });
}

template <typename Path, typename Sum>
void SgmPaths<Path, Sum>::addHorizontal(RowRange rows) const {
  StereoVolume_WithLanes(costs.lanes(), [&](auto lanes) { WalkRows<Path, Sum, lanes()>(*this, rows); });
}

// The member functions are defined in this file alone, so another pair of types needs its own line
// here to link.
template struct SgmPaths<uint8_t, uint8_t>;
template struct SgmPaths<uint8_t, uint16_t>;
template struct SgmPaths<uint16_t, uint16_t>;

}  // namespace zeph
