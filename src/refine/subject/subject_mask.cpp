// Keeps thin parts of the subject near, where the matcher tends to lose them to the background.
#include <cmath>
#include <numeric>

#include "engine/image/percentile_range.h"
#include "engine/image/plane_ops.h"
#include "engine/image/pointwise.h"
#include "refine/common/clean_disparity.h"
#include "refine/common/map_tools.h"
#include "refine/common/windows.h"
#include "refine/refine.h"
#include "refine/subject/thin_parts.h"

namespace zeph {
namespace {

// Level 0 is left out of the total that this share refers to.
constexpr double kMinPopulatedShare = 0.01;  // of the pixels, for a run of levels that is more than noise
constexpr int kMinLimbArea = 450;
// A thin pixel whose sideB value is lower is still marked, but keeps its disparity and confidence.
constexpr uint8_t kMinThinPartTexture = 13;

/// The first level of the nearest run of occupied levels that holds enough pixels; 255 when there is none.
int NearestPopulatedLevel(ConstView<uint8_t> disparity) {
  // Neighbouring occupied levels are judged together. Of 100000 non-zero pixels a run needs 1000,
  // so a run at levels 3 to 5 with 400 pixels is passed over, and one from 20 to 60 with 30000
  // returns 20.
  const LevelHistogram histogram = DispRefine_CountLevels(disparity);
  const int64_t total = std::accumulate(histogram.begin() + 1, histogram.end(), int64_t{0});
  const int minPopulation = DispRefine_Round(static_cast<double>(total) * kMinPopulatedShare);
  // The inner loop stops on an empty level or past 255, and the outer increment then steps over
  // that level, so no run is split or counted twice.
  for (int level = 1; level <= 255; ++level) {
    const int first = level;
    int64_t population = 0;
    while (level <= 255 && histogram[level] > 0) population += histogram[level++];
    // On a small map the minimum can round to 0, and without the first test an empty level would
    // then be accepted.
    if (population > 0 && population >= minPopulation) return first;
  }
  return 255;
}

void CutSparseNearLevels(const RefineMaps& maps) {
  const auto nearest = static_cast<float>(NearestPopulatedLevel(maps.disparity));
  // Leaves a margin of one step in front of the nearest real run: with that run at 20 and 2.5
  // levels per step the cut is 17, so levels 1 to 16 are removed and 17 stays.
  const int cut = static_cast<int>(std::floor(nearest - DispRefine_LevelsPerStep(maps.scale)));
  DispRefine_ForEachPixel(maps.disparity.size(), [&](int x, int y) {
    const int d = maps.disparity.at(x, y);
    if (d == 0 || d >= cut) return;
    // sideA is cleared along with the disparity, because the later corrections take replacement
    // levels from it and would bring the removed ones back.
    DispRefine_SetPixel(maps, x, y, 0, kNoConfidence);
    maps.sideA.at(x, y) = 0;
  });
}

Result MarkRedPixels(TaskPool* pool, ConstView<Pixel3> bgr, const RedThresholds& limits, Plane<uint8_t>& red) {
  Plane<Pixel3> hsv;
  RETURN_IF_FAILED(hsv.allocate(bgr.size()));
  RETURN_IF_FAILED(red.allocate(bgr.size()));
  ImgPlane_BGRToHSV(pool, bgr, hsv);
  const auto isRed = [limits](const Pixel3& pixel) {
    const auto [hue, saturation, value] = pixel;
    // Red lies at both ends of the circular hue scale, which runs from 0 to 179 here, hence two
    // intervals.
    const bool redHue = hue < limits.hueTo || (hue >= limits.hueFrom && hue < 180);
    // Fully saturated and fully bright pixels are left out, since 255 is excluded in both
    // channels.
    return redHue && saturation >= limits.saturationMin && saturation < 255 && value >= limits.valueMin && value < 255
               ? 255
               : 0;
  };
  Pointwise_Apply(pool, bgr.size(), red, isRed, hsv.view());
  // Dilating by more than is eroded closes small gaps and leaves the regions slightly larger: a
  // lone pixel grows to 5 x 5 and shrinks to 3 x 3.
  return ImgPlane_Morph(pool, red, {MorphPass::Dilate(kElementRect5), MorphPass::Erode(kElementRect3)});
}

/// Sparse or long, and neither tiny nor large. A single row or column always counts.
bool IsThinStructure(const FloodFillStats& region) {
  // The spans are one less than the extents in pixels. A solid 2 x 50 block has spans 1 and 49, so
  // its fill is about 2.04, not 1.
  const int spanX = region.xmax - region.xmin, spanY = region.ymax - region.ymin, area = region.area;
  // Also keeps the two divisions below from dividing by zero.
  if (spanX == 0 || spanY == 0) return true;
  const int elongation = std::max(spanX, spanY) / std::min(spanX, spanY);
  const double fill = area / (static_cast<double>(spanX) * spanY);
  if (area > 180 && area < 1200 && fill < 0.35) return true;
  if (area <= 100 || area >= 500) return false;
  // The elongation is a whole-number quotient, so 20 by 7 counts as 2. Spans of 6 and 40 with 150
  // pixels give elongation 6 and fill 0.625, which passes by the second condition.
  return (fill < 0.55 && elongation >= 3) || (fill < 0.7 && elongation >= 4) || (area < 400 && elongation >= 5);
}

/// Turns the thin red regions that reach out of the broad near or red areas into kSubjectMarkRed.
Result SelectRedStructures(TaskPool* pool, ConstView<uint8_t> sideA, int nearBelow, View<uint8_t> red) {
  // The opening keeps only what is wide enough for the element, and red pixels outside that
  // remainder serve as seeds. The fill from a seed takes the whole connected red region, including
  // any part that lies inside the broad area.
  Plane<uint8_t> broad;
  RETURN_IF_FAILED(broad.allocate(red.size()));
  const auto nearOrRed = [nearBelow](uint8_t a, uint8_t isRed) { return a != 0 && a < nearBelow ? 255 : isRed; };
  Pointwise_Apply(nullptr, red.size(), broad, nearOrRed, sideA, red);
  RETURN_IF_FAILED(DispRefine_Open(pool, broad, kElementRect7, 2));
  for (int y = 0; y < red.height; ++y) {
    for (int x = 0; x < red.width; ++x) {
      // A region that was visited no longer holds 255, so it is judged once. Red regions entirely
      // inside the broad area keep 255, and the caller ignores that value.
      if (red.at(x, y) != 255 || broad.at(x, y) != 0) continue;
      FloodFillStats region;
      RETURN_IF_FAILED(ImgPlane_FloodFillU8(red, {x, y}, kSubjectMarkRed, &region, 8));
      // The first fill has already recoloured the region while measuring it, so a second one from
      // the same seed wipes a rejected region.
      if (!IsThinStructure(region)) RETURN_IF_FAILED(DispRefine_FillFrom(red, {x, y}, 0));
    }
  }
  return POK;
}

Result CorrectRedStructures(TaskPool* pool, const RefineMaps& whole, const RefineScene& scene,
                            const RedThresholds& limits, int nearBelow) {
  const Rect window = DispRefine_FaceWindow(whole.disparity.size(), scene.faces);
  if (Rect_IsEmpty(window)) return POK;
  const RefineMaps maps = DispRefine_CropMaps(whole, window);
  Plane<uint8_t> red, nearestAround;
  RETURN_IF_FAILED(MarkRedPixels(pool, scene.bgr.crop(window), limits, red));
  RETURN_IF_FAILED(SelectRedStructures(pool, maps.sideA, nearBelow, red));
  RETURN_IF_FAILED(nearestAround.allocate(red.size()));
  // The erosion below takes minima, so empty pixels become 255 to keep them from winning. The
  // result is the nearest level around a pixel, or 255 if there is none.
  Pointwise_Apply(
      nullptr, red.size(), nearestAround, [](uint8_t a) { return a == 0 ? 255 : a; }, maps.sideA);
  RETURN_IF_FAILED(
      ImgPlane_Morph(pool, nearestAround, {MorphPass::Erode(scene.faces.empty() ? kElementRect5 : kElementRect7)}));

  // A near level of its own is trusted, otherwise a near neighbour's level is taken, and otherwise
  // a far level loses its confidence. With a limit of 90, a pixel at 70 is kept, one at 150 beside
  // 60 becomes 60, and one at 150 beside 120 stays 150 without confidence. An empty pixel with no
  // near neighbour is only marked.
  DispRefine_ForEachPixel(red.size(), [&](int x, int y) {
    if (red.at(x, y) != kSubjectMarkRed) return;
    maps.subjectMarks.at(x, y) = kSubjectMarkRed;
    const int d = maps.disparity.at(x, y), around = nearestAround.at(x, y);
    if (d > 0 && d < nearBelow) {
      maps.confidence.at(x, y) = kFullConfidence;
    } else if (around < nearBelow) {
      DispRefine_SetPixel(maps, x, y, around, kFullConfidence);
    } else if (d > 0) {
      maps.confidence.at(x, y) = kNoConfidence;
    }
  });
  return POK;
}

/// Makes `thin` kSubjectMarkThin on the thinnest stretches of the subject's limbs: its parts that are narrow but large.
Result FindThinNearParts(TaskPool* pool, const RefineMaps& maps, int subjectBelow, Plane<uint8_t>& thin) {
  // Two openings work on the same mask: the larger element finds whole limbs, the smaller one
  // their thinnest stretches. A thin stretch is kept only where it lies on a limb that was large
  // enough.
  Plane<uint8_t> subject, limbs;
  RETURN_IF_FAILED(DispRefine_Clone(maps.sideA, subject));
  RETURN_IF_FAILED(DispRefine_CleanDisparity(pool, subject, maps.scale, HoleFilling::kAlongRows));
  // Pixels already marked red are left out, so subjectMarks must hold the result of the red
  // correction by now.
  const auto isNear = [=](uint8_t a, uint8_t mark) {
    return mark != kSubjectMarkRed && a != 0 && a < subjectBelow ? 255 : 0;
  };
  Pointwise_Apply(nullptr, subject.size(), subject, isNear, subject.view(), maps.subjectMarks);
  RETURN_IF_FAILED(DispRefine_SelectCentreRegion(subject));

  static constexpr uint8_t kLimb = 128;
  const int width = subject.width, height = subject.height;
  // Leaves out a fifth on each side: a 200 x 300 window gives columns 40 to 159 and rows 60 to
  // 239.
  const Rect middle{width / 5, height / 5, width - width / 5, height - height / 5};
  RETURN_IF_FAILED(DispRefine_FindThinParts(pool, subject, kElementEllipse9, 4, limbs));
  RETURN_IF_FAILED(ImgPlane_ForEachRegion(limbs, middle, 255, kLimb, 8, [](const FloodFillStats& region, Point) {
    return region.area >= kMinLimbArea ? kLimb : 0;
  }));

  RETURN_IF_FAILED(DispRefine_FindThinParts(pool, subject, kElementRect7, 3, thin));
  // Limb regions that were not accepted hold 0 or still 255, and neither equals kLimb.
  const auto onLimb = [](uint8_t isThin, uint8_t limb) { return limb == kLimb ? isThin : 0; };
  Pointwise_Apply(nullptr, thin.size(), thin, onLimb, thin.view(), limbs.view());
  // The limits are inclusive, and regions outside them are reset to kSubjectMarkNone.
  return ImgPlane_ForEachRegion(thin, 255, kSubjectMarkThin, 8, [](const FloodFillStats& region, Point) {
    const float fill = DispRefine_FillRatio(region);
    return region.area >= 150 && region.area <= 1050 && fill >= 0.2f && fill <= 0.8f ? kSubjectMarkThin
                                                                                     : kSubjectMarkNone;
  });
}

Result CorrectThinParts(TaskPool* pool, const RefineMaps& whole, const FaceBoxList& faces, int subjectBelow,
                        int nearBelow) {
  const Rect window = DispRefine_FaceWindowWide(whole.disparity.size(), faces);
  if (Rect_IsEmpty(window)) return POK;
  const RefineMaps maps = DispRefine_CropMaps(whole, window);
  Plane<uint8_t> thin;
  RETURN_IF_FAILED(FindThinNearParts(pool, maps, subjectBelow, thin));
  DispRefine_ForEachPixel(thin.size(), [&](int x, int y) {
    if (thin.at(x, y) != kSubjectMarkThin) return;
    maps.subjectMarks.at(x, y) = kSubjectMarkThin;
    // Checked after the mark is set, so weak texture holds back the correction but not the mark.
    if (maps.sideB.at(x, y) < kMinThinPartTexture) return;
    const int d = maps.disparity.at(x, y), a = maps.sideA.at(x, y);
    // Unlike in the red correction, an existing disparity is never replaced here; only its
    // confidence changes. Empty pixels are filled from sideA when that is near.
    if (d > 0) {
      maps.confidence.at(x, y) = d < nearBelow ? kFullConfidence : kNoConfidence;
    } else if (a != 0 && a < nearBelow) {
      DispRefine_SetPixel(maps, x, y, a, kFullConfidence);
    }
  });
  return POK;
}

}  // namespace

Result DispRefine_BuildSubjectMask(TaskPool* pool, const RefineMaps& maps, const RefineScene& scene,
                                   const std::array<int32_t, 8>& redThresholds) {
  // Done before the early return below, so a scene with a body ends with empty marks but still has
  // its sparse near levels cut.
  View_Fill(maps.subjectMarks, kSubjectMarkNone);
  CutSparseNearLevels(maps);
  if (!scene.bodies.empty()) return POK;

  // Measured after the cut, so that the removed levels do not pull the near end of the range down.
  const auto [low, high] = ImageMat_HistPercentileRangeNonZero(maps.disparity, 50);
  const int nearBelow = DispRefine_PartWay(low, high, 2);
  // Two sets of four thresholds: words 0 to 3 for normal light and 4 to 7 for low light.
  const int32_t* words = &redThresholds[scene.lowLight ? 4 : 0];
  // Has to run before the thin parts, whose mask leaves out the pixels marked red here.
  RETURN_IF_FAILED(CorrectRedStructures(pool, maps, scene, {words[0], words[1], words[2], words[3]}, nearBelow));
  return CorrectThinParts(pool, maps, scene.faces, DispRefine_PartWay(low, high, 3), nearBelow);
}

}  // namespace zeph
