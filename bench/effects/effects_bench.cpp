// The four effects that callers reach, at 4000 x 3000 and effect level 70, preparation included.
#include <benchmark/benchmark.h>

#include "effects/effect_engine.h"
#include "support/images.h"

namespace zeph::test {
namespace {

template <typename Param>
void Effect(benchmark::State& state, int32_t type, Param param) {
  TestImage source(PIXEL_NV21, 4000, 3000), result(PIXEL_NV21, 4000, 3000), mask(PIXEL_GRAY, 2000, 1500);
  source.fillRandom(1);
  View_Fill(mask.plane(0), 200);
  View_Fill(mask.plane(0).crop({700, 400, 1300, 1500}), 0);
  for (auto _ : state) {
    LsHandle* engine = nullptr;
    VLMLS_Init(&engine);
    VLMLS_CreateEffect(engine, type);
    VLMLS_SetEffectParam(engine, &param);
    VLMLS_SetEffectQuality(engine, 0);
    VLMLS_PrepareEffect(engine, &source, &mask, 100);
    if (VLMLS_DoEffect(engine, &source, &mask, &result) != POK) state.SkipWithError("the effect failed");
    VLMLS_Uninit(&engine);
  }
}

constexpr Point kCentre{2000, 1500};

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
