/*
 * Places the focus in the disparity map, reads the level there, and turns the depth around it into
 * a blur level. A focus level and a percentile range give the amount, the amount gives a factor,
 * and the factor scales the caller's intensity. Thresholds, curve and limits come from
 * RenderSettings, and the functions keep no state of their own.
 */
#include "engine/drivers/blur_amount.h"

#include "base/numeric.h"

namespace zeph {
namespace {

constexpr int kFocusRadius = 2;
constexpr float kLeastFactor = 0.4f;

float ClampAmount(float amount, int low, int high) {
  return std::max(std::min(amount, static_cast<float>(high)), static_cast<float>(low));
}

}  // namespace

uint8_t VLMZPH_FocusMedian(ConstView<uint8_t> map, Point focus) {
  const Rect around{focus.x - kFocusRadius, focus.y - kFocusRadius, focus.x + kFocusRadius + 1,
                    focus.y + kFocusRadius + 1};
  const ConstView<uint8_t> window = map.crop(Rect_Clip(around, map.size()));
  if (window.empty()) return 0;
  std::array<uint8_t, (2 * kFocusRadius + 1) * (2 * kFocusRadius + 1)> values;
  // Unused slots hold 255 and so sort behind the window's values. A focus at (1, 0) leaves 4 x 3 =
  // 12 values, and entries 5 and 6 are averaged; an odd count picks the same entry twice.
  values.fill(255);
  View_Copy(window, PackedView(values.data(), window.width, window.height));
  std::ranges::sort(values);
  const int count = window.width * window.height;
  return static_cast<uint8_t>((values[(count - 1) / 2] + values[count / 2] + 1) >> 1);
}

Point VLMZPH_FocusInMap(Point focus, Size source, Size map) {
  const auto scaled = [](int64_t position, int from, int to) {
    return static_cast<int32_t>(Clamp(position, 0, from - 1) * to / from);
  };
  return {scaled(focus.x, source.width, map.width), scaled(focus.y, source.height, map.height)};
}

float BlurAmount_Measure(const DisparityMapState& map, PercentileRange range, int focusValue) {
  const auto offset = static_cast<float>(map.i32MapOffset), scale = static_cast<float>(map.i32MapScale);
  const auto disparity = [=](int value) { return scale * (static_cast<float>(255 - value) + offset) / 255 - offset; };
  const float near = disparity(range.low) - disparity(focusValue), far = disparity(focusValue) - disparity(range.high);
  float nearRatio = 32;
  // Makes the result the greater of near * 11/32 and far: near 64 and far 10 give 22, near 20 and
  // far 10 give 10.
  if (near > far) nearRatio = near * 11 / 32 > far ? 11 : far * 32 / near;
  return std::max(near * nearRatio / 32, far);
}

float BlurAmount_Factor(const RenderSettings& settings, float amount) {
  const int low = settings.i32BlurAmountLow, high = settings.i32BlurAmountHigh, middle = (low + high) / 2;
  const float clamped = ClampAmount(amount, low, high);
  // The rise is 0 at low, 1 at the middle and about 2 at high. For limits 10 and 50 an amount of
  // 20 rises 0.5, which with a curve weight of 0.5 gives 0.75.
  const int halfRange = clamped <= static_cast<float>(middle) ? middle - low : high - middle;
  const float rise = halfRange == 0 ? 0 : (clamped - static_cast<float>(low)) / static_cast<float>(halfRange);
  return std::max(rise * settings.fBlurCurveWeight + (1 - settings.fBlurCurveWeight), kLeastFactor);
}

float BlurAmount_DofValue(const RenderSettings& settings, float amount) {
  const int low = settings.i32DOFLow, high = settings.i32DOFHigh;
  return settings.fDOFLevel * (ClampAmount(amount, low, high) - static_cast<float>(low)) /
         static_cast<float>(high - low);
}

int BlurLevel_Max(const RenderSettings& settings) {
  return settings.bHalfBlur ? (settings.i32MaxBlurLevel + 1) >> 1 : settings.i32MaxBlurLevel;
}

int BlurLevel_Choose(const RenderSettings& settings, int32_t intensity, std::optional<float> factor) {
  const int limit = BlurLevel_Max(settings);
  if (intensity <= 0) return 0;
  // The factor plays no part under half blur. Halves round up as in the limit, so 7 becomes 4.
  if (settings.bHalfBlur) return std::min(intensity - intensity / 2, limit);
  if (!factor) return std::min(intensity, limit);
  const int level = SaturateCast<int>(*factor * static_cast<float>(intensity) + 0.5);
  return Clamp(level, 1, settings.i32ShineMode == 1 ? limit / 2 : limit);
}

}  // namespace zeph
