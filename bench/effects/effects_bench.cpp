// The four effects that callers reach, at 4000 x 3000 and effect level 70, preparation included.
#include <benchmark/benchmark.h>

#include "effects/effect_engine.h"
#include "support/images.h"

namespace zeph::test {
namespace {

// Takes one effect through its whole life on an engine of its own: create, set the parameters,
// prepare, run. Each step runs only if those before it succeeded, and once the engine exists every
// path reaches the Uninit, so a failed step still releases it and its code is returned.
template <typename Param>
Result Render(int32_t type, const Param& param, int32_t quality, const PlaneImage& source, const PlaneImage& mask,
              const PlaneImage& result) {
  LsHandle* engine = nullptr;
  RETURN_IF_FAILED(VLMLS_Init(&engine));
  Result outcome = VLMLS_CreateEffect(engine, type);
  if (outcome == POK) outcome = VLMLS_SetEffectParam(engine, &param);
  if (outcome == POK) VLMLS_SetEffectQuality(engine, quality);  // only the whole-picture types have qualities
  if (outcome == POK) outcome = VLMLS_PrepareEffect(engine, &source, &mask, 100);
  if (outcome == POK) outcome = VLMLS_DoEffect(engine, &source, &mask, &result);
  VLMLS_Uninit(&engine);
  return outcome;
}

// Both the preparation and the engine's creation and release fall inside the timed loop, because
// Render() does them on every call.
template <typename Param>
void Effect(benchmark::State& state, int32_t type, Param param) {
  TestImage source(PIXEL_NV21, 4000, 3000), result(PIXEL_NV21, 4000, 3000), mask(PIXEL_GRAY, 2000, 1500);
  source.fillRandom(1);
  View_Fill(mask.plane(0), 200);
  // The subject, in mask pixels as left, top, right, bottom. The mask has half the picture's size,
  // so this covers columns 1400 to 2600 and rows 800 to 3000 of the picture, with the effect's
  // centre (2000, 1500) inside.
  View_Fill(mask.plane(0).crop({700, 400, 1300, 1500}), 0);
  for (auto _ : state) {
    if (Render(type, param, 0, source, mask, result) != POK) state.SkipWithError("the effect failed");
  }
}

constexpr Point kCentre{2000, 1500};

// Takes the running hash, so that planes can be chained by passing one result into the next call.
// It reads row by row and only up to the width, so padding at the end of rows cannot change the
// digest.
uint64_t Fnv1a(uint64_t hash, ConstView<uint8_t> plane) {
  for (int y = 0; y < plane.height; ++y) {
    for (const uint8_t byte : std::span(plane.row(y), plane.width)) hash = (hash ^ byte) * 0x100000001B3;
  }
  return hash;
}

/// A hash of each effect's result, as the label, so that a change meant only for speed can show that it keeps every
/// byte. The mask's depths grade from near at the top to far at the bottom, around a near subject.
void Digest(benchmark::State& state) {
  const Size size{static_cast<int>(state.range(0)), static_cast<int>(state.range(1))};
  // At 4000 x 3000 this is (2000, 1200), which lies within the subject drawn into the mask below.
  const Point centre{size.width / 2, size.height * 2 / 5};
  TestImage source(PIXEL_NV21, size.width, size.height), result(PIXEL_NV21, size.width, size.height);
  TestImage mask(PIXEL_GRAY, size.width / 4, size.height / 4);
  source.fillRandom(1);
  // One value per row, from 90 at the top to 249 at the bottom: in a mask of 750 rows the last
  // gives 90 + 749 * 160 / 750 = 90 + 159. The sum stays below 256, so it fits a byte.
  for (int y = 0; y < mask.i32Height; ++y)
    View_Fill(mask.plane(0).crop({0, y, mask.i32Width, y + 1}), 90 + y * 160 / mask.i32Height);
  // Drawn after the gradient, which would otherwise overwrite it. In a 1000 x 750 mask it spans
  // columns 300 to 700, from row 187 to the bottom.
  View_Fill(mask.plane(0).crop({mask.i32Width * 3 / 10, mask.i32Height / 4, mask.i32Width * 7 / 10, mask.i32Height}),
            0);
  std::string label;
  // Hashes `result`, which the Render() call in the second argument has just filled, so each
  // digest must be added before the next effect runs. A failed effect shows as sixteen zeros.
  const auto add = [&](const char* name, Result outcome) {
    char text[48];
    const uint64_t hash = Fnv1a(Fnv1a(0xCBF29CE484222325, result.plane(0)), result.plane(1));
    std::snprintf(text, sizeof text, "%s=%016llx ", name,
                  outcome == POK ? static_cast<unsigned long long>(hash) : 0ull);
    label += text;
  };
  for (auto _ : state) {
    label.clear();
    // The names repeat in the label: the first five digests belong to quality 0, the next five to
    // quality 2.
    for (const int32_t quality : {0, 2}) {
      add("spinBackground", Render(kLsSpinBlurCapture, SpinParam{centre, 2.66f}, quality, source, mask, result));
      add("zoomBackground", Render(kLsZoomBlurCapture, ZoomParam{centre, 205}, quality, source, mask, result));
      add("spinByLevel", Render(kLsSpinBlurByLevel, SpinParam{centre, 2.66f}, quality, source, mask, result));
      add("spinWhole", Render(kLsSpinBlurEffect, SpinEffectParam{{centre, 1.862f}, 1}, quality, source, mask, result));
      add("zoomWhole", Render(kLsZoomBlurEffect, ZoomEffectParam{{centre, 205}, 0}, quality, source, mask, result));
    }
  }
  state.SetLabel(label);
}

// One pass fills the label, which is what this benchmark is read for.
BENCHMARK(Digest)
    ->Args({1000, 750})
    ->Args({2400, 1800})
    ->Args({4000, 3000})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

BENCHMARK_CAPTURE(Effect, SpinBackground, kLsSpinBlurCapture, SpinParam{kCentre, 2.66f})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(Effect, ZoomBackground, kLsZoomBlurCapture, ZoomParam{kCentre, 205})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(Effect, SpinWhole, kLsSpinBlurEffect, SpinEffectParam{{kCentre, 1.862f}, 1})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(Effect, ZoomWhole, kLsZoomBlurEffect, ZoomEffectParam{{kCentre, 205}, 0})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
}  // namespace zeph::test
