/*
 * Turns a focus index into tables of 256 entries, so that the work per pixel is only a lookup. The
 * two sides of the focus are first balanced to a common length, from which one gamma curve is
 * built. Level, focus weight and sharpness are then worked out for each index, and the finished
 * tables are applied to a plane of indices.
 */
#include "bokeh/levels/level_curve.h"

#include <cmath>

#include "base/numeric.h"

namespace zeph {
namespace {

constexpr int kFullRatio = 32;
constexpr int kLeastLowerRatio = 11;
constexpr int kFullWeight = 127;
constexpr int kWeightedLowerIndices = 10;  // further below the focus the weight is full again

/// The lower side is compressed until it is as long as the upper one, but at most to 11/32.
struct SideRanges {
  int longest;
  int lowerRatio;  ///< out of 32
};

// For 100 below and 20 above, 1100 >> 5 = 34 exceeds 20, which gives {34, 11}. For 40 and 30 the
// full compression would leave only 13, so the ratio is relaxed to 32 * 30 / 40 = 24, which maps
// 40 onto 30.
SideRanges BalanceSides(int lower, int upper) {
  if (lower <= upper) return {upper, kFullRatio};
  const int compressed = (kLeastLowerRatio * lower) >> 5;
  if (compressed > upper) return {compressed, kLeastLowerRatio};
  return {upper, DivideOrZero(kFullRatio * upper, lower)};
}

/// An eighth of the top level, less in the depth-of-field mode, but at least half a step of the matcher.
int InFocusDistance(int topLevel, const BlurCurveTuning& tuning) {
  const auto tenths = static_cast<float>((1.0 - tuning.dofAmount) * 1.2f + 0.05f);
  const int byLevel = SaturateCast<int>(static_cast<float>(topLevel) * tenths / 10);
  return Clamp(std::max(byLevel, SaturateCast<int>(tuning.indicesPerDisparity * 0.5 + 0.5)), 1, 255);
}

uint8_t FocusWeightAt(int offset, int focusIndex) {
  if (offset < -kWeightedLowerIndices) return kFullWeight;
  // At a focus of 120 the slope is 585 * 212 = 124020, so the weight loses about 1.9 per index and
  // reaches 0 at offset 68. Offset -10 still gives 109, and -11 is back at 127.
  const int64_t slope = 65536 / std::max(232 - std::max(focusIndex, 120), 1) * 212;
  return SaturateCast<uint8_t>(kFullWeight - ((slope * std::abs(offset)) >> 16));
}

}  // namespace

BlurLevelCurve BlurLevelCurve_Build(int range, float exponent) {
  range = Clamp(range, 0, 255);
  const auto scale = static_cast<float>(range + 1);
  BlurLevelCurve curve;
  for (int distance = 0; distance <= range; ++distance)
    curve[distance] = SaturateCast<uint8_t>(std::pow(static_cast<float>(distance) / scale, exponent) * scale + 0.5f);
  // Distances beyond the range can then be looked up without a check.
  std::fill(curve.begin() + range, curve.end(), uint8_t{curve[range]});
  return curve;
}

FocusResponse Vozirev_BuildFocusResponse(PercentileRange indices, int focusIndex, const BlurCurveTuning& tuning) {
  const SideRanges sides = BalanceSides(focusIndex - indices.low, indices.high - focusIndex);
  const auto exponent = static_cast<float>((tuning.gamma - 0.8) * (1.0 - tuning.dofAmount) + 0.8);

  FocusResponse response;
  response.focusIndex = focusIndex;
  response.curve = BlurLevelCurve_Build(sides.longest, exponent);
  response.range.top = response.curve.back();
  response.inFocusDistance = InFocusDistance(response.range.top, tuning);
  response.range.inFocus = response.curve[response.inFocusDistance];

  const int lowerCap = tuning.lowerCap * response.range.top / 10;
  for (int index = 0; index < 256; ++index) {
    const int offset = index - focusIndex;
    // focusIndex must lie within 0..255, since the distance is not clamped before it indexes the
    // curve.
    const int blur = response.curve[offset >= 0 ? offset : (-offset * sides.lowerRatio) >> 5];
    const int level = offset >= 0 ? blur : std::min(lowerCap, (blur * tuning.lowerGain) >> 4);
    response.level[index] = static_cast<uint8_t>(std::max(level, 1));
    response.focusWeight[index] = FocusWeightAt(offset, focusIndex);
    // Taken from the blur before gain and cap, so an index below the focus with a blur of 100 gets
    // 27 even if its level is capped at 60.
    response.sharpness[index] = static_cast<uint8_t>(Clamp(kFullWeight - blur, 1, kFullWeight - 1));
  }
  return response;
}

void Vozirev_MapBlurLevelsPool(TaskPool* pool, ConstView<uint8_t> indices, const FocusResponse& response,
                               View<uint8_t> levels, View<uint8_t> focusWeight, View<uint8_t> sharpness) {
  LevelPlanes_Lookup(pool, indices, levels, response.level);
  LevelPlanes_Lookup(pool, indices, focusWeight, response.focusWeight);
  LevelPlanes_Lookup(pool, indices, sharpness, response.sharpness);
}

}  // namespace zeph
