// Gaps such as the one between an arm and the body, into which the matcher smears the person's depth.
#include "engine/image/pointwise.h"
#include "refine/common/map_tools.h"
#include "refine/common/windows.h"
#include "refine/portrait/portrait.h"

namespace zeph {
namespace {

constexpr int kGapMaskBelow = 96;
constexpr int kMinGapDepth = 64;  // by which the closing raises the mask
constexpr int kMaxGapArea = 4000;
constexpr int kHandBorder = 2;
constexpr int32_t kGuessConfidence = 512;

constexpr uint8_t kGap = 255;
constexpr uint8_t kGapAtHand = 128;  // continues a run, but starts none

struct GapFill {
  const RefineMaps& maps;
  ConstView<uint8_t> person;
  ConstView<uint8_t> gaps;
  int subjectFar;
  int guess;  ///< for a gap with no sign of the background
};

/// A row or a column of the maps.
struct Line {
  bool isRow;
  int index;
  int length;

  template <typename T>
  T& at(const View<T>& plane, int position) const {
    return isRow ? plane.at(position, index) : plane.at(index, position);
  }
};

Result FindGaps(TaskPool* pool, const RefineScene& scene, ConstView<uint8_t> spill, Plane<uint8_t>& gaps) {
  const ConstView<uint8_t> person = scene.portraitMask;
  RETURN_IF_FAILED(DispRefine_Clone(person, gaps));
  RETURN_IF_FAILED(DispRefine_Close(pool, gaps, kElementRect7, 3));
  const auto isGap = [](uint8_t mask, uint8_t closed) {
    return mask < kGapMaskBelow && closed - mask >= kMinGapDepth ? kGap : 0;
  };
  Pointwise_Apply(pool, gaps.size(), gaps, isGap, person, gaps.view());

  // A gap that opens into a large patch at the subject's depth is more likely a part that the mask missed.
  static constexpr uint8_t kSmall = 128;
  Plane<uint8_t> regions;
  RETURN_IF_FAILED(regions.allocate(gaps.size()));
  const auto gapOrSpill = [](uint8_t gap, uint8_t kind) { return kind == kSpillJoinedWide ? kGap : gap; };
  Pointwise_Apply(pool, gaps.size(), regions, gapOrSpill, gaps.view(), spill);
  RETURN_IF_FAILED(ImgPlane_ForEachRegion(regions, kGap, kSmall, 8, [](const FloodFillStats& region, Point) {
    return region.area <= kMaxGapArea ? kSmall : 0;
  }));
  const auto ifSmall = [](uint8_t gap, uint8_t region) { return region == kSmall ? gap : 0; };
  Pointwise_Apply(pool, gaps.size(), gaps, ifSmall, gaps.view(), regions.view());

  for (const Rect& hand : scene.hands.boxes()) {
    const View<uint8_t> atHand = gaps.crop(DispRefine_HandWindow(gaps.size(), hand, kHandBorder));
    Pointwise_Apply(
        nullptr, atHand.size(), atHand, [](uint8_t gap) { return gap ? kGapAtHand : 0; }, atHand);
  }
  return POK;
}

/// The farther of the closest background disparities on the two sides of a run; 0 when there is none.
int FindAnchor(const GapFill& fill, const Line& line, RowRange run) {
  const auto background = [&](int i) { return line.at(fill.person, i) == 0 ? line.at(fill.maps.disparity, i) : 0; };
  int before = 0, after = 0;
  for (int i = run.begin - 1; i >= 0 && before == 0; --i) before = background(i);
  for (int i = run.end; i < line.length && after == 0; ++i) after = line.at(fill.gaps, i) ? 0 : background(i);
  return std::max(before, after);
}

void FillRun(const GapFill& fill, const Line& line, RowRange run) {
  int farthest = 0;  // the run's first pixel has no say
  for (int i = run.begin + 1; i < run.end; ++i) farthest = std::max<int>(farthest, line.at(fill.maps.disparity, i));
  const int anchor = FindAnchor(fill, line, run);
  const bool guessed = anchor == 0 && farthest <= fill.subjectFar;
  for (int i = run.begin; i < run.end; ++i) {
    const int32_t byMask = (kGapMaskBelow - line.at(fill.person, i)) * kFullConfidence / kGapMaskBelow;
    line.at(fill.maps.disparity, i) = static_cast<uint8_t>(guessed ? fill.guess : std::max(anchor, farthest));
    line.at(fill.maps.confidence, i) = guessed ? kGuessConfidence : byMask;
  }
}

void FillLine(const GapFill& fill, const Line& line) {
  for (int i = 0; i < line.length; ++i) {
    if (line.at(fill.gaps, i) != kGap) continue;
    const int begin = i;
    while (i < line.length && line.at(fill.gaps, i) != 0) ++i;
    FillRun(fill, line, {begin, i});
  }
}

}  // namespace

Result DispRefine_FillMaskGaps(TaskPool* pool, const RefineMaps& maps, const RefineScene& scene,
                               ConstView<uint8_t> spill, int subjectFar, int sceneFar) {
  const int32_t orientation = scene.faces.values[0];
  if (orientation < 1 || orientation > 4) return POK;
  Plane<uint8_t> gaps;
  RETURN_IF_FAILED(FindGaps(pool, scene, spill, gaps));

  const int guess = Clamp(DispRefine_Round((sceneFar - subjectFar) / 3.0 + subjectFar), 1, 255);
  const GapFill fill{maps, scene.portraitMask, gaps, subjectFar, guess};
  const bool alongRows = orientation == 1 || orientation == 4;  // across the body
  return RunBands(pool, alongRows ? gaps.height : gaps.width, [&](RowRange lines) {
    for (int i = lines.begin; i < lines.end; ++i) FillLine(fill, {alongRows, i, alongRows ? gaps.width : gaps.height});
  });
}

}  // namespace zeph
