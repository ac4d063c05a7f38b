/*
 * Cleans a blur level plane and a sharpness plane with box means and weighted blends.
 * Vozirev_PlanSmoothing turns a focus response into radii and thresholds, and
 * Vozirev_SmoothLevelMaps uses that plan to build one weight plane and blend both maps with it.
 * The closing and the lift by the subject change the sharpness alone and need no plan. No state
 * outlives a call: results go back into the caller's planes.
 */
#include "bokeh/levels/level_smoothing.h"

#include "base/bands.h"
#include "engine/image/blend.h"
#include "engine/image/mask_ops.h"
#include "engine/image/morphology.h"
#include "engine/image/smoothing.h"

namespace zeph {
namespace {

constexpr double kSubjectRampStretch = 1.9921875;  // a subject value of 128 is certain

/// The least distance, from 1 on, whose level exceeds twice the in-focus distance; beyond all indices without one.
int ClearlyBlurredDistance(const FocusResponse& response) {
  for (int distance = 1; distance < 256; ++distance)
    if (response.curve[distance] > 2 * response.inFocusDistance) return distance;
  // With a focus index up to 255 the near index becomes at most 255 - 256 = -1, so no index counts
  // as lying in front.
  return 257;
}

/// Writes the weight of the smoothed planes into `area`; `scratch` is overwritten.
Result FindSmoothingArea(MemMgr* memory, TaskPool* pool, ConstView<uint8_t> indices, ConstView<uint8_t> levels,
                         const LevelSmoothing& plan, View<uint8_t> area, View<uint8_t> scratch) {
  Plane<uint8_t> strong;
  RETURN_IF_FAILED(strong.allocate(levels.size(), memory));
  ImageMat_ThresholdAbove(pool, levels, strong, plan.strongLevel);

  // The strongly blurred foreground, grown.
  ImageMat_ThresholdBelow(pool, indices, area, plan.nearIndex);
  ImageMat_AndMasks(pool, area, strong, area);
  RETURN_IF_FAILED(ImgPlane_BoxMeanU8(pool, area, scratch, plan.radius));
  ImgPlane_BinarizeNonZero(pool, scratch);
  RETURN_IF_FAILED(ImgPlane_BoxMeanU8(pool, scratch, area, plan.rimRadius));

  // Everything strongly blurred, shrunk.
  RETURN_IF_FAILED(ImgPlane_BoxMeanU8(pool, strong, scratch, plan.radius));
  // A mean above 254 needs a window practically full of 255, so this shrinks the area by the
  // radius, where the non-zero test above grew the other one.
  ImageMat_ThresholdAbove(pool, scratch, strong, 254);
  RETURN_IF_FAILED(ImgPlane_BoxMeanU8(pool, strong, scratch, plan.rimRadius));
  ImageMat_MaxInPlace(pool, area, scratch);
  return POK;
}

}  // namespace

Result Vozirev_CloseSharpnessMap(MemMgr* memory, TaskPool* pool, View<uint8_t> sharpness) {
  Plane<uint8_t> dilated, gapDepth;
  RETURN_IF_FAILED(LevelPlanes_Allocate(sharpness.size(), memory, dilated, gapDepth));
  RETURN_IF_FAILED(ImgPlane_Dilate3x3(pool, sharpness, dilated));
  RETURN_IF_FAILED(ImgPlane_Erode3x3(pool, dilated, gapDepth));
  // The closed map less the original is above 0 only where the closing filled a gap. It has to be
  // taken before the blend overwrites the sharpness.
  ImageMat_SubtractSat(pool, gapDepth, sharpness, gapDepth);
  ImageMat_BlendByWeight128(pool, dilated, sharpness, sharpness, gapDepth);
  return POK;
}

LevelSmoothing Vozirev_PlanSmoothing(const FocusResponse& response, int kernelCount, bool halfSteps, bool halfBlur) {
  const float step = response.range.step(kernelCount) * (halfSteps ? 0.5f : 1.0f);
  const auto inFocus = static_cast<float>(response.range.inFocus);
  const float quarterWay = step * static_cast<float>(kernelCount) * 0.25f + inFocus;
  // With in-focus level 10 and top level 90, 8 kernels give steps of 10 and the quarter way, 30,
  // wins over 40; 16 kernels give steps of 5 and three steps, 25, win over 30.
  const int strongLevel = SaturateCast<int>(std::min(quarterWay, step * (halfBlur ? 2.0f : 3.0f) + inFocus));
  const int nearDistance = ClearlyBlurredDistance(response) - 1;
  if (halfBlur) {
    const int radius = kernelCount / 2;
    return {radius, radius / 3, strongLevel,
            response.focusIndex - std::min(nearDistance, 3 * response.inFocusDistance)};
  }
  // The radius reaches its limit of 9 from 12 kernels on. The rim stays at least two pixels
  // narrower than the radius.
  const int radius = std::min(kernelCount / 2 + 3, 9);
  return {radius, std::min(radius - 2, 3), strongLevel, response.focusIndex - nearDistance};
}

Result Vozirev_SmoothLevelMaps(MemMgr* memory, TaskPool* pool, ConstView<uint8_t> indices, const LevelSmoothing& plan,
                               View<uint8_t> levels, View<uint8_t> sharpness) {
  Plane<uint8_t> area, smooth;
  RETURN_IF_FAILED(LevelPlanes_Allocate(levels.size(), memory, area, smooth));
  RETURN_IF_FAILED(FindSmoothingArea(memory, pool, indices, levels, plan, area, smooth));
  // The area is complete before either plane changes, so both are smoothed in the same places.
  for (const View<uint8_t> plane : {sharpness, levels}) {
    RETURN_IF_FAILED(ImgPlane_BoxMeanU8(pool, plane, smooth, plan.radius));
    ImageMat_BlendByMask(pool, plane, smooth, plane, area);
  }
  return POK;
}

void Vozirev_LiftSharpnessBySubject(TaskPool* pool, View<uint8_t> sharpness, ConstView<uint8_t> subjectMap) {
  const LevelLookup ramp = LevelLookup_LogRamp(kSubjectRampStretch);
  const int highest = ImageMat_HistPercentileRangeMasked(sharpness, subjectMap, 10, 0).high;
  RunBands(pool, sharpness.height, [&](RowRange rows) {
    for (int y = rows.begin; y < rows.end; ++y) {
      const uint8_t* subject = subjectMap.row(y);
      uint8_t* row = sharpness.row(y);
      for (int x = 0, width = sharpness.width; x < width; ++x) {
        const int weight = ramp[subject[x]];
        // The weights add up to 256, which keeps the result between the old value and `highest`:
        // 100 with weight 128 toward 200 gives 150.
        row[x] = static_cast<uint8_t>(((256 - weight) * row[x] + highest * weight + 128) >> 8);
      }
    }
  });
}

}  // namespace zeph
