// A depth camera's hole in the midst of near surfaces is a gap in them, through which it saw nothing in range.
#include "engine/image/percentile_range.h"
#include "engine/image/pointwise.h"
#include "engine/image/resize.h"
#include "refine/common/map_tools.h"
#include "refine/common/windows.h"

namespace zeph {
namespace {

constexpr int kLastDisparityIndex = 127;
constexpr int kDepthOutliersPerMille = 50;
constexpr int kMapOutliersPerMille = 20;
constexpr int kRimWidth = 2;   // pixels
constexpr int kDarkGray = 30;  // up to which a surface may just have swallowed the camera's light
constexpr int kFlatTexture = 9;
constexpr int kWeakTexture = 29;
constexpr uint8_t kUnlabelled = 255;

/// The prior as levels of the map, at its size.
Result PriorAsLevels(TaskPool* pool, const DepthCamPrior& prior, int32_t mapOffset, int32_t scale,
                     View<uint8_t> levels) {
  std::array<uint8_t, 256> table{};
  for (int value = 1; value < 256; ++value) {
    const int index = std::min(value - prior.offset + mapOffset, kLastDisparityIndex);
    // Beyond the map's range a level deliberately wraps around.
    if (index > 0) table[value] = static_cast<uint8_t>(255 - (255 * index + scale / 2) / std::max(scale, 1));
  }
  RETURN_IF_FAILED(ImgPlane_ResizeNearestU8(pool, nullptr, prior.disparities, levels));
  Pointwise_Apply(
      pool, levels.size(), levels, [&table](int value) { return table[value]; }, levels);
  return POK;
}

/// kUnlabelled in the holes that are at least seven pixels wide and stay clear of the border.
Result FindEnclosedHoles(TaskPool* pool, ConstView<uint8_t> levels, View<uint8_t> holes) {
  Pointwise_Apply(
      pool, holes.size(), holes, [](int level) { return level == 0 ? kUnlabelled : 0; }, levels);
  RETURN_IF_FAILED(DispRefine_Open(pool, holes, kElementRect7));
  const auto [width, height] = holes.size();
  for (const Rect& side : {Rect{0, 0, width, 1}, Rect{0, height - 1, width, height}, Rect{0, 0, 1, height},
                           Rect{width - 1, 0, width, height}}) {
    RETURN_IF_FAILED(
        ImgPlane_ForEachRegion(holes, side, kUnlabelled, 0, 8, [](const FloodFillStats&, Point) { return 0; }));
  }
  return POK;
}

struct GapSearch {
  const RefineScene& scene;
  ConstView<uint8_t> levels;
  View<uint8_t> labels;
  int nearLimit;
  Rect subject;  ///< inclusive on all sides
  View<uint8_t> gaps;
};

bool HasOnlyNearRim(const GapSearch& search, uint8_t label, const Rect& box) {
  const auto withRim = [&](const Rect& rect) {
    return Rect_Clip({rect.left - kRimWidth, rect.top - kRimWidth, rect.right + kRimWidth, rect.bottom + kRimWidth},
                     search.labels.size());
  };
  bool isNear = true;
  DispRefine_ForEachPixel(withRim(box), [&](int x, int y) {
    if (!isNear || search.labels.at(x, y) == label || search.levels.at(x, y) <= search.nearLimit) return;
    DispRefine_ForEachPixel(withRim({x, y, x + 1, y + 1}),
                            [&](int column, int row) { isNear &= search.labels.at(column, row) != label; });
  });
  return isNear;
}

void MarkGap(const GapSearch& search, uint8_t label, const Rect& box) {
  const Rect& subject = search.subject;
  DispRefine_ForEachPixel(box, [&](int x, int y) {
    const bool onSubject = x >= subject.left && x <= subject.right && y >= subject.top && y <= subject.bottom;
    if (search.labels.at(x, y) == label && !onSubject && search.scene.gray.at(x, y) > kDarkGray)
      search.gaps.at(x, y) = 255;
  });
}

/// Treats as many holes as there are labels.
Result MarkGaps(const GapSearch& search) {
  uint8_t label = 1;
  for (int y = 0; y < search.labels.height; ++y) {
    for (int x = 0; x < search.labels.width; ++x) {
      if (search.labels.at(x, y) != kUnlabelled) continue;
      FloodFillStats hole;
      RETURN_IF_FAILED(ImgPlane_FloodFillU8(search.labels, {x, y}, label, &hole, 8));
      const Rect box{hole.xmin, hole.ymin, hole.xmax + 1, hole.ymax + 1};
      if (HasOnlyNearRim(search, label, box)) MarkGap(search, label, box);
      if (++label == kUnlabelled) return POK;
    }
  }
  return POK;
}

void PushGapsBack(const RefineMaps& maps, ConstView<uint8_t> gaps) {
  const PercentileRange range = ImageMat_HistPercentileRangeNonZero(maps.disparity, kMapOutliersPerMille);
  const int middle = DispRefine_PartWay(range.low, range.high, 2);
  DispRefine_ForEachPixel(gaps.size(), [&](int x, int y) {
    if (gaps.at(x, y) == 0 || maps.disparity.at(x, y) >= middle) return;
    maps.disparity.at(x, y) = static_cast<uint8_t>(range.high);
    const int texture = maps.sideB.at(x, y);
    if (texture <= kWeakTexture)
      maps.confidence.at(x, y) = texture <= kFlatTexture ? kFullConfidence : kFullConfidence / 2;
  });
}

}  // namespace

Result DispRefine_RefineWithDepthCam(TaskPool* pool, const RefineMaps& maps, const RefineScene& scene,
                                     const DepthCamPrior& prior, int32_t mapOffset) {
  if (scene.faces.count > 1) return POK;
  const Size size = maps.disparity.size();
  Plane<uint8_t> levels, labels, gaps;
  RETURN_IF_FAILED(levels.allocate(size));
  RETURN_IF_FAILED(labels.allocate(size));
  RETURN_IF_FAILED(gaps.allocateZeroed(size));
  RETURN_IF_FAILED(PriorAsLevels(pool, prior, mapOffset, maps.scale, levels));
  RETURN_IF_FAILED(FindEnclosedHoles(pool, levels, labels));

  const PercentileRange range = ImageMat_HistPercentileRangeNonZero(levels, kDepthOutliersPerMille);
  const int nearLimit = (3 * range.low + range.high) / 4;
  RETURN_IF_FAILED(MarkGaps({scene, levels, labels, nearLimit, DispRefine_DepthCamWindow(size, scene.faces), gaps}));
  RETURN_IF_FAILED(ImgPlane_Morph(pool, gaps, {MorphPass::Erode(kElementRound5, 2)}));
  PushGapsBack(maps, gaps);
  return POK;
}

}  // namespace zeph
