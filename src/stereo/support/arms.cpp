/*
 * Measures how far each pixel can walk left, right, up and down through similar colours, and
 * adjusts finished arm lengths. The build makes three passes over the rows: colours are split into
 * planes, steps between neighbours are marked open or closed, and groups of anchors then walk
 * along the open steps. A pass has to finish before the next begins, since marking reads the row
 * below and walking reads rows up to a full arm away. Shrinking and raising work on arms built
 * earlier and write to a second set.
 */
#include "stereo/support/arms.h"

#include <bit>
#include <numeric>

#include "base/vectorised.h"

namespace zeph {
namespace {

constexpr uint8_t kColorThrNear = 20;  // levels; also the limit between neighbours
constexpr uint8_t kColorThrFar = 8;
constexpr int kLengthNear = 17;  // steps judged by kColorThrNear

/// Anchors that walk together.
constexpr int kGroup = 64;

/// The guide taken apart for the walk. Each row holds the planes side by side, with room for a group to overshoot.
class WalkPlanes {
 public:
  /// The last two are all ones where an arm may pass from a pixel to its right (lower) neighbour.
  enum Index { kFirstChannel, kOpenRight = 3, kOpenDown, kCount };

  [[nodiscard]] Result allocate(Size size, MemMgr* memory) {
    // For a width of 100 this is 128 + 2 * 64 = 256 bytes. The last group covers pixels 64 to 127,
    // and 33 steps further right end at 160, still inside the right margin.
    step_ = AlignUp(size.width, kGroup) + 2 * kMargin;
    return bytes_.allocate({static_cast<int>(step_) * kCount, size.height}, memory);
  }

  // Zero means closed in the two open planes, so whatever MarkOpenRow does not mark later, margins
  // included, stops an arm.
  void clearRow(int y) const { std::fill_n(bytes_.row(y), bytes_.width, 0); }
  uint8_t* row(Index plane, int y) const { return bytes_.row(y) + plane * step_ + kMargin; }
  ptrdiff_t planeStep() const { return step_; }
  ptrdiff_t pitch() const { return bytes_.pitch; }

 private:
  static constexpr int kMargin = kGroup;
  static_assert(kMargin > kMaxArmLength);

  ptrdiff_t step_ = 0;
  Plane<uint8_t> bytes_;
};

// Larger minus smaller cannot wrap, so the result stays within 8 bits.
uint8_t Difference(uint8_t a, uint8_t b) { return (a > b ? a : b) - (a < b ? a : b); }

/// The largest difference among the channels.
uint8_t ColourDistance(const uint8_t* a, const uint8_t* b, ptrdiff_t planeStep) {
  const uint8_t first = Difference(a[0], b[0]), second = Difference(a[planeStep], b[planeStep]);
  return std::max(std::max(first, second), Difference(a[2 * planeStep], b[2 * planeStep]));
}

ZEPH_VECTORISED void SplitChannels(const uint8_t* __restrict pixels, uint8_t* __restrict first,
                                   uint8_t* __restrict second, uint8_t* __restrict third, int width) {
  for (int x = 0; x < width; ++x) {
    first[x] = pixels[3 * x];
    second[x] = pixels[3 * x + 1];
    third[x] = pixels[3 * x + 2];
  }
}

ZEPH_VECTORISED void MarkOpenSteps(const uint8_t* from, const uint8_t* to, ptrdiff_t planeStep, PixelSpan span,
                                   uint8_t* __restrict open) {
  for (int x = span.first; x < span.end; ++x) {
    open[x] = ColourDistance(from + x, to + x, planeStep) < kColorThrNear ? 0xFF : 0;
  }
}

struct Direction {
  ptrdiff_t step;       // bytes from a pixel to the next one of the arm
  const uint8_t* open;  // for the first step of the row's first pixel
  int maxLength;
};

/// One more step for a group of anchors. `walking` is all ones for those that nothing has stopped yet.
void ExtendArms(const uint8_t* __restrict anchors, const uint8_t* __restrict reached, ptrdiff_t planeStep,
                const uint8_t* __restrict open, uint8_t limit, uint8_t* __restrict walking,
                uint8_t* __restrict lengths) {
  for (int i = 0; i < kGroup; ++i) {
    const uint8_t isSimilar = ColourDistance(anchors + i, reached + i, planeStep) < limit ? 0xFF : 0;
    // A cleared flag is never set again: similar colours behind a barrier do not resume the arm.
    walking[i] &= open[i] & isSimilar;
    // Subtracting 0xFF adds 1 modulo 256, so walkers gain a step and stopped anchors gain nothing.
    // From an anchor of 100 past pixels of 110 and 125, step 1 counts; step 2 is open (15 < 20)
    // but lies 25 from the anchor, so the length stays 1.
    lengths[i] -= walking[i];
  }
}

bool IsAnySet(const std::array<uint8_t, kGroup>& flags) {
  const auto words = std::bit_cast<std::array<uint64_t, kGroup / 8>>(flags);
  return std::reduce(words.begin(), words.end(), uint64_t{0}, std::bit_or()) != 0;
}

ZEPH_VECTORISED void WalkArms(const uint8_t* colours, ptrdiff_t planeStep, Direction direction, int width,
                              uint8_t* arms) {
  for (int first = 0; first < width; first += kGroup) {
    const uint8_t* anchors = colours + first;
    std::array<uint8_t, kGroup> walking, lengths{};
    walking.fill(0xFF);
    const auto walk = [&](int firstStep, int lastStep, uint8_t limit) {
      // The cap keeps vertical walks from addressing rows outside the planes. Horizontal walks may
      // run past the row's ends, where the margins hold closed steps.
      for (int step = firstStep; step <= std::min(lastStep, direction.maxLength); ++step) {
        ExtendArms(anchors, anchors + step * direction.step, planeStep,
                   direction.open + first + (step - 1) * direction.step, limit, walking.data(), lengths.data());
      }
    };
    // Asking after every step whether anybody still walks would cost more than it saves.
    walk(1, kLengthNear, kColorThrNear);
    // From step 18 on, the stricter limit applies to the distance from the anchor; the limit
    // between neighbours is already fixed in the open flags.
    if (IsAnySet(walking)) walk(kLengthNear + 1, kMaxArmLength, kColorThrFar);
    // The last group can extend past the row's end, so its surplus lengths are dropped.
    std::copy_n(lengths.begin(), std::min(kGroup, width - first), arms + first);
  }
}

/// The border of the region stays closed, which is all that keeps the arms inside it.
void MarkOpenRow(const StereoRegion& region, const WalkPlanes& planes, int y) {
  const PixelSpan span = region.row(y);
  const uint8_t* colours = planes.row(WalkPlanes::kFirstChannel, y);
  // The span's last pixel gets no open step to its right, and the step into its first pixel keeps
  // the zero from clearRow, so horizontal arms stop at both ends.
  MarkOpenSteps(colours, colours + 1, planes.planeStep(), PixelSpan_Make(span.first, span.end - 1),
                planes.row(WalkPlanes::kOpenRight, y));
  if (y + 1 == region.size.height) return;
  // A downward step can open only where this row and the next both belong to the region.
  MarkOpenSteps(colours, colours + planes.pitch(), planes.planeStep(), region.row(y + 1, {span.first, span.end}),
                planes.row(WalkPlanes::kOpenDown, y));
}

void WalkRow(const WalkPlanes& planes, int y, const SupportArms& arms) {
  const auto walk = [&](View<uint8_t> plane, Direction direction) {
    WalkArms(planes.row(WalkPlanes::kFirstChannel, y), planes.planeStep(), direction, plane.width, plane.row(y));
  };
  const int rowsBelow = arms.down.height - 1 - y;
  // The step between x - 1 and x is stored at x - 1, hence the pointer one byte back.
  walk(arms.left, {-1, planes.row(WalkPlanes::kOpenRight, y) - 1, kMaxArmLength});
  walk(arms.right, {1, planes.row(WalkPlanes::kOpenRight, y), kMaxArmLength});
  // The step into a pixel from above is likewise stored in row y - 1. In row 0 the maximum length
  // is 0, so the clamped row is not read and merely keeps the pointer valid.
  walk(arms.up, {-planes.pitch(), planes.row(WalkPlanes::kOpenDown, std::max(y - 1, 0)), std::min(y, kMaxArmLength)});
  walk(arms.down, {planes.pitch(), planes.row(WalkPlanes::kOpenDown, y), std::min(rowsBelow, kMaxArmLength)});
}

ZEPH_VECTORISED void ShrinkRow(const uint8_t* __restrict in, uint8_t amount, uint8_t* __restrict out, int width) {
  // The subtraction saturates: with an amount of 2, an arm of 5 becomes 3, and one of 1 becomes 0
  // instead of wrapping to 255.
  for (int x = 0; x < width; ++x) out[x] = (in[x] > amount ? in[x] : amount) - amount;
}

Result CopyArms(MemMgr* memory, const SupportArms& in, SupportArms& out) {
  RETURN_IF_FAILED(out.allocate(in.left.size(), memory));
  for (int arm = 0; arm < 4; ++arm) View_Copy(in.planes()[arm], out.planes()[arm]);
  return POK;
}

void Raise(uint8_t& arm, uint8_t minimum) { arm = std::max(arm, minimum); }

}  // namespace

Result Stereo_BuildCrossArms(TaskPool* pool, MemMgr* memory, const StereoRegion& region, ConstView<Pixel3> guide,
                             SupportArms& arms) {
  WalkPlanes planes;
  RETURN_IF_FAILED(arms.allocate(region.size, memory));
  RETURN_IF_FAILED(planes.allocate(region.size, memory));
  Stereo_ForEachRow(pool, region, [&](int y, PixelSpan) {
    planes.clearRow(y);
    uint8_t* first = planes.row(WalkPlanes::kFirstChannel, y);
    SplitChannels(guide.as<uint8_t>().row(y), first, first + planes.planeStep(), first + 2 * planes.planeStep(),
                  guide.width);
  });
  Stereo_ForEachRow(pool, region, [&](int y, PixelSpan) { MarkOpenRow(region, planes, y); });
  Stereo_ForEachRow(pool, region, [&](int y, PixelSpan) { WalkRow(planes, y, arms); });
  return POK;
}

Result Stereo_ShrinkSupportArms(TaskPool* pool, MemMgr* memory, const SupportArms& in, uint8_t amount,
                                SupportArms& out) {
  RETURN_IF_FAILED(out.allocate(in.left.size(), memory));
  return RunTasks(pool, 4, [&](int arm) {
    const View<uint8_t> from = in.planes()[arm], to = out.planes()[arm];
    for (int y = 0; y < from.height; ++y) ShrinkRow(from.row(y), amount, to.row(y), from.width);
  });
}

Result Stereo_EnforceMinArms(TaskPool* pool, MemMgr* memory, const SupportArms& in, uint8_t minimum, SupportArms& out) {
  RETURN_IF_FAILED(CopyArms(memory, in, out));
  return RunTasks(pool, 4, [&](int arm) {
    const View<uint8_t> plane = out.planes()[arm];
    // These bounds keep raised arms inside the frame: with a minimum of 2 and a width of 10, x
    // runs from 2 to 7 and the arms reach columns 0 to 9. If either side is at most twice the
    // minimum, the arms stay as copied.
    for (int y = minimum; y < plane.height - minimum; ++y) {
      for (int x = minimum; x < plane.width - minimum; ++x) Raise(plane.at(x, y), minimum);
    }
  });
}

Result Stereo_EnforceMinArmsRows(TaskPool* pool, MemMgr* memory, const StereoRegion& region, const SupportArms& in,
                                 uint8_t minimum, SupportArms& out) {
  RETURN_IF_FAILED(CopyArms(memory, in, out));
  Stereo_ForEachRow(pool, region, [&](int y, PixelSpan span) {
    for (int x = span.first; x < span.end; ++x) {
      // Up and down are judged separately. If a column is valid from row 10 up to, but not
      // including, 50 and the minimum is 3, row 12 has its lower arm raised but not its upper one.
      if (y - minimum >= region.columns[x].first) Raise(out.up.at(x, y), minimum);
      if (y + minimum < region.columns[x].end) Raise(out.down.at(x, y), minimum);
    }
    for (int x = span.first + minimum; x < span.end - minimum; ++x) {
      Raise(out.left.at(x, y), minimum);
      Raise(out.right.at(x, y), minimum);
    }
  });
  return POK;
}

}  // namespace zeph
