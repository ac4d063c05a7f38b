#include "engine/image/flood_fill.h"

#include "base/owners.h"

namespace zeph {
namespace {

/// A filled run whose neighbouring rows are still to be searched. Columns are inclusive.
struct Segment {
  int y;
  int left;
  int right;
  int parentLeft;  ///< the run that led here, which needs no second look
  int parentRight;
  int toParent;  ///< +1 or -1 rows
};

/// A stack that needs the heap only for very ragged regions.
class PendingSegments {
 public:
  bool empty() const { return count_ == 0; }
  Segment pop() { return slots_[--count_]; }

  Result push(const Segment& segment) {
    if (count_ == slots_.size()) {
      Buffer<Segment> larger;
      RETURN_IF_FAILED(larger.allocate(4 * count_));
      std::ranges::copy(slots_, larger.begin());
      spill_ = std::move(larger);
      slots_ = spill_.span();
    }
    slots_[count_++] = segment;
    return POK;
  }

 private:
  std::array<Segment, 512> local_;
  Buffer<Segment> spill_;
  std::span<Segment> slots_{local_};
  size_t count_ = 0;
};

struct Fill {
  View<uint8_t> plane;
  uint8_t oldValue;
  uint8_t newValue;
};

/// Fills the run through (x, y) and returns it, as yet without a parent.
Segment FillRun(const Fill& fill, int x, int y) {
  uint8_t* row = fill.plane.row(y);
  int left = x, right = x;
  while (left > 0 && row[left - 1] == fill.oldValue) --left;
  while (right + 1 < fill.plane.width && row[right + 1] == fill.oldValue) ++right;
  std::memset(row + left, fill.newValue, right - left + 1);
  return {y, left, right, right + 1, right, 1};
}

/// Fills and queues the runs that touch columns first..last of the row `step` away from `parent`.
Result FillBeside(const Fill& fill, const Segment& parent, int step, int first, int last, PendingSegments& pending) {
  const int y = parent.y + step;
  if (y < 0 || y >= fill.plane.height) return POK;
  const uint8_t* row = fill.plane.row(y);
  last = std::min(last, fill.plane.width - 1);
  for (int x = std::max(first, 0); x <= last; ++x) {
    if (row[x] != fill.oldValue) continue;
    const Segment run = FillRun(fill, x, y);
    RETURN_IF_FAILED(pending.push({y, run.left, run.right, parent.left, parent.right, -step}));
    x = run.right + 1;
  }
  return POK;
}

}  // namespace

Result ImgPlane_FloodFillU8(View<uint8_t> plane, Point seed, uint8_t newValue, FloodFillStats* stats,
                            int connectivity) {
  if (!plane.contains(seed.x, seed.y) || plane.at(seed.x, seed.y) == newValue) return PERR_INVALID_ARG;
  const Fill fill{plane, plane.at(seed.x, seed.y), newValue};
  const int corner = connectivity == 8 ? 1 : 0;
  FloodFillStats region{0, seed.x, seed.y, seed.x, seed.y};
  PendingSegments pending;
  RETURN_IF_FAILED(pending.push(FillRun(fill, seed.x, seed.y)));
  while (!pending.empty()) {
    const Segment run = pending.pop();
    region = {region.area + run.right - run.left + 1, std::min(region.xmin, run.left), std::min(region.ymin, run.y),
              std::max(region.xmax, run.right), std::max(region.ymax, run.y)};
    RETURN_IF_FAILED(FillBeside(fill, run, -run.toParent, run.left - corner, run.right + corner, pending));
    RETURN_IF_FAILED(FillBeside(fill, run, run.toParent, run.left - corner, run.parentLeft - 1, pending));
    RETURN_IF_FAILED(FillBeside(fill, run, run.toParent, run.parentRight + 1, run.right + corner, pending));
  }
  if (stats) *stats = region;
  return POK;
}

}  // namespace zeph
