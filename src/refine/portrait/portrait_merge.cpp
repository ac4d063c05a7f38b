/*
 * Brings the disparity map into line with the portrait mask. When the faces lie at one depth, that
 * depth and the person's far edge give the subject's band, and background pixels inside the band
 * are classed as spill. The spill plane then steers the loss of confidence, the mending around the
 * head and the filling of gaps, before the person is solved on a small grid. Faces at different
 * depths, or none, go to the fallback instead, and a deep, lopsided person skips the grid.
 */
#include <cmath>
#include <numeric>

#include "engine/context/face_rect.h"
#include "engine/image/pointwise.h"
#include "refine/common/map_tools.h"
#include "refine/portrait/portrait.h"

namespace zeph {
namespace {

// Levels of the portrait mask.
constexpr int kTraceAbove = 31, kBackgroundBelow = 128, kPersonAbove = 128, kSurelyPersonFrom = 220, kCoreAbove = 224;

// Levels of the texture map.
constexpr int kMaxThinSpillTexture = 15, kMaxWideSpillTexture = 11;

constexpr FaceMargins kEdgeMargins{0.6f, 0.6f, 0.6f, 0.6f};
constexpr int kEdgeBorder = 31;

// In disparities.
constexpr int kMinDeepScene = 21, kMinDeepPerson = 11;

// Both ends count: levels 40 to 59 at a scale of 64 make 20 * 64 / 255, or about 5 disparities.
// The result is negative when `farLevel` is more than one level nearer than `nearLevel`.
float StepsBetween(int nearLevel, int farLevel, int32_t scale) {
  return static_cast<float>(int64_t{farLevel + 1 - nearLevel} * scale) / 255.0f;
}

/// The level behind which a twentieth of the person's pixels lie; 0 without any.
int PersonFarLevel(ConstView<uint8_t> disparity, ConstView<uint8_t> person) {
  LevelHistogram histogram{};
  DispRefine_ForEachPixel(disparity.size(), [&](int x, int y) {
    if (person.at(x, y) >= kSurelyPersonFrom) ++histogram[disparity.at(x, y)];
  });
  // Holes are left out of the sum. Of 1000 pixels 50 may be ignored: with 30 at level 200 and 40
  // at level 180 as the farthest, the first group fits, the second does not, and the result is
  // 180.
  int64_t ignored = (50 * std::accumulate(histogram.begin() + 1, histogram.end(), int64_t{0}) + 500) / 1000;
  int level = 255;
  while (level > 0 && (ignored -= histogram[level]) >= 0) --level;
  return level;
}

/// The subject's depth band reaches at least a sixth of the scene's depth behind the face.
int SubjectFarLevel(const RefineMaps& maps, ConstView<uint8_t> person, int faceLevel, float sceneSteps) {
  // A scene of 22 disparities gives (22 + 2) / 6 = 4, which at a scale of 64 is 15.9 levels,
  // rounded up to 16. The sum may pass 255, so it stays an int; the band then takes in every level
  // but 0.
  const float steps = std::max((sceneSteps + 2) / 6, 1.0f);
  const int behindFace = static_cast<int>(std::ceil(steps * 255 / static_cast<float>(std::max(maps.scale, 1))));
  return std::max(PersonFarLevel(maps.disparity, person), faceLevel + behindFace);
}

Result ClassifySpill(TaskPool* pool, ConstView<uint8_t> disparity, const RefineScene& scene, int subjectFar,
                     Plane<uint8_t>& spill) {
  static constexpr uint8_t kJoined = 128;
  const Size size = disparity.size();
  Plane<uint8_t> wide, subject;
  RETURN_IF_FAILED(spill.allocate(size));
  RETURN_IF_FAILED(subject.allocate(size));
  const auto inBand = [subjectFar](uint8_t d) { return d > 0 && d <= subjectFar; };
  const auto isSpill = [=](uint8_t d, uint8_t mask) { return inBand(d) && mask < kBackgroundBelow ? 255 : 0; };
  // Even a faint mask counts as subject here, so that the fill from the face can cross holes in
  // the disparities.
  const auto isSubject = [=](uint8_t d, uint8_t mask) { return inBand(d) || mask > kTraceAbove ? 255 : 0; };
  Pointwise_Apply(pool, size, spill, isSpill, disparity, scene.portraitMask);
  Pointwise_Apply(pool, size, subject, isSubject, disparity, scene.portraitMask);

  // Closing first mends pinholes, which the erosion by the larger element would otherwise widen
  // until a broad patch broke up. The opening then removes thin strips. This needs the plain
  // spill, before the classes overwrite it.
  RETURN_IF_FAILED(DispRefine_Clone(spill, wide));
  RETURN_IF_FAILED(ImgPlane_Morph(pool, wide,
                                  {MorphPass::Dilate(kElementRect3), MorphPass::Erode(kElementRect3),
                                   MorphPass::Erode(kElementRect7), MorphPass::Dilate(kElementRect7)}));
  const Rect face = scene.faces.rects[0];
  RETURN_IF_FAILED(DispRefine_FillFrom(
      subject, {std::midpoint(face.left, face.right), std::midpoint(face.top, face.bottom)}, kJoined));

  // `spilled` is 0 or 255, so the AND yields either kSpillNone or the class unchanged.
  const auto classify = [](uint8_t spilled, uint8_t isWide, uint8_t region) {
    const uint8_t joined = isWide ? kSpillJoinedWide : kSpillJoinedThin,
                  apart = isWide ? kSpillApartWide : kSpillApartThin;
    return spilled & (region == kJoined ? joined : apart);
  };
  Pointwise_Apply(pool, size, spill, classify, spill.view(), wide.view(), subject.view());
  return POK;
}

/// Where the matcher had little texture, the subject's depth has probably bled into the background beside it.
void DistrustSpill(TaskPool* pool, const RefineMaps& maps, ConstView<uint8_t> person, ConstView<uint8_t> spill) {
  RunBands(pool, spill.height, [&](RowRange rows) {
    // Confidence can only fall here. Thin spill has a mask below 128, so a mask of 64 halves it
    // and 0 clears it. For wide spill a texture of 11 keeps 7/8, 8 keeps half, and 4 or less keeps
    // nothing.
    DispRefine_ForEachPixel(Rect{0, rows.begin, spill.width, rows.end}, [&](int x, int y) {
      if (spill.at(x, y) == kSpillNone) return;
      const int texture = maps.sideB.at(x, y);
      int32_t& confidence = maps.confidence.at(x, y);
      if (spill.at(x, y) == kSpillJoinedThin && texture <= kMaxThinSpillTexture) {
        confidence = static_cast<int32_t>((int64_t{confidence} * person.at(x, y)) >> 7);
      } else if (spill.at(x, y) == kSpillJoinedWide && texture <= kMaxWideSpillTexture) {
        confidence = static_cast<int32_t>((int64_t{confidence} * std::max(texture - 4, 0)) >> 3);
      }
    });
  });
}

/// Such as a person with an arm stretched toward the camera, whom a smooth solve would flatten.
bool IsPersonDeepAndSkewed(const RefineMaps& maps, ConstView<uint8_t> person, float sceneSteps) {
  if (sceneSteps < kMinDeepScene) return false;
  const auto range = [&](int perMille) {
    return ImageMat_HistPercentileRangeMaskedNonZero(maps.disparity, person, perMille, kCoreAbove);
  };
  const PercentileRange most = range(100);
  if (StepsBetween(most.low, most.high, maps.scale) < kMinDeepPerson) return false;
  const PercentileRange all = range(20), middle = range(300);
  // If `all` is 20 to 119, the limit is 66, and the result is false only while `middle` stays
  // within 53 to 86. A middle of 90 to 110 reaches 90 levels from the near end: most of the person
  // is far back, with a few parts well in front.
  const int limit = static_cast<int>((all.high - all.low) * 0.67);
  return all.high - middle.low > limit || middle.high - all.low > limit;
}

}  // namespace

FaceDepths DispRefine_CheckFaceDepths(ConstView<uint8_t> disparity, const FaceBoxList& faces, int32_t scale) {
  int nearest = 255, farthest = 0;
  for (const Rect& face : faces.boxes()) {
    LevelHistogram histogram = DispRefine_CountLevels(disparity.crop(Rect_Clip(face, disparity.size())));
    // Holes must not win the vote for the most frequent level.
    histogram[0] = 0;
    const int level = DispRefine_Mode(histogram);
    nearest = std::min(nearest, level);
    farthest = std::max(farthest, level);
  }
  return {nearest, !faces.empty() && farthest - nearest <= DispRefine_Round(DispRefine_LevelsPerStep(scale))};
}

Result DispRefine_ApplyPortraitMask(TaskPool* pool, const RefineMaps& maps, const RefineScene& scene,
                                    bool keepSegmentation) {
  const ConstView<uint8_t> person = scene.portraitMask;
  if (person.empty()) return POK;
  const FaceDepths faces = DispRefine_CheckFaceDepths(maps.disparity, scene.faces, maps.scale);
  // Past this point there is at least one face, which the later uses of `rects[0]` and `values[0]`
  // rely on.
  if (!faces.agree) return DispRefine_ApplyPortraitMaskFallback(pool, maps, scene);

  const PercentileRange sceneRange = ImageMat_HistPercentileRangeNonZero(maps.disparity, 10);
  const float sceneSteps = StepsBetween(sceneRange.low, sceneRange.high, maps.scale);
  const int subjectFar = SubjectFarLevel(maps, person, faces.nearest, sceneSteps);
  Plane<uint8_t> spill;
  RETURN_IF_FAILED(ClassifySpill(pool, maps.disparity, scene, subjectFar, spill));
  // Has to come before the gaps are filled, or the confidence set there would be scaled down too.
  DistrustSpill(pool, maps, person, spill);
  const Rect head =
      ExpandFaceRect(scene.faces.rects[0], scene.faces.values[0], kEdgeMargins, kEdgeBorder, spill.size()).bordered;
  RETURN_IF_FAILED(DispRefine_RefineMaskEdgeColour(pool, maps, scene, spill, head));
  RETURN_IF_FAILED(DispRefine_FillMaskGaps(pool, maps, scene, spill, subjectFar, sceneRange.high));
  if (IsPersonDeepAndSkewed(maps, person, sceneSteps)) return POK;

  const PercentileRange personRange =
      ImageMat_HistPercentileRangeMaskedNonZero(maps.disparity, person, 50, kPersonAbove);
  // True when the face lies behind the scene's far end. For a side of 1000 pixels the bound is
  // -0.1 disparities, which at a scale of 64 means two levels or more.
  const bool behindScene =
      StepsBetween(faces.nearest, sceneRange.high, maps.scale) <= -0.0001 * std::max(spill.width, spill.height);
  // The map is good without the grid, but not when memory ran out: the same capture would give another map.
  const Result grid = DispRefine_RefineOnPersonGrid(pool, maps, scene, personRange, behindScene, keepSegmentation);
  return grid == PERR_NO_MEMORY ? grid : Result{POK};
}

}  // namespace zeph
