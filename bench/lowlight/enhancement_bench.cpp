/*
 * Compares the low-light enhancement's later stages by making the same two-frame call with
 * different settings. Every case uses the same synthetic frames and output, so the differences in
 * time come from the parameters, and CopyOnly gives the cost to subtract from the rest.
 */
#include <benchmark/benchmark.h>

#include "lowlight/enhancer.h"
#include "support/lowlight_scenes.h"

namespace zeph::test {
namespace {

/// The stages that follow the fusion, at 12 megapixels. Each time includes the copy that stands in for the fusion.
void Stage(benchmark::State& state, LowLightParam param) {
  const cv::Mat luma = NoisyStep({4000, 3000}, 30, 90, 5);
  TestImage first = GreyFrame(PIXEL_NV21, luma), second = GreyFrame(PIXEL_NV21, luma);
  const TestImage output(PIXEL_NV21, luma.cols, luma.rows);
  // The count must match the pointers that follow it; they point at locals, which stay alive
  // through the loop.
  const LowLightFrameList frames{2, {&first, &second}};
  LowLightContext context;
  // Overrides whatever the case passed, so that every case runs with the same zero here.
  param.lIntensity = 0;
  for (auto _ : state) benchmark::DoNotOptimize(BASE_VNS_Enhancement(&context, &param, &frames, &output));
}

#define STAGE(name, ...)                                     \
  BENCHMARK_CAPTURE(Stage, name, LowLightParam{__VA_ARGS__}) \
      ->Unit(benchmark::kMillisecond)                        \
      ->UseRealTime()                                        \
      ->MeasureProcessCPUTime()

STAGE(CopyOnly);
STAGE(Sharpen, .lSharpenIntensity = 8);
STAGE(LumaByGuidedFilter, .lReprocMethod_Y = 0, .lReprocIntensity_Y = 10);
STAGE(LumaByRangeFilter, .lReprocMethod_Y = 1, .lReprocIntensity_Y = 10);
STAGE(LumaByMultiScaleDenoise, .lReprocMethod_Y = 2, .lReprocIntensity_Y = 10);
STAGE(ChromaByRangeFilter, .lReprocMethod_UV = 0, .lReprocIntensity_UV = 10);
STAGE(ChromaByGuidedFilter, .lReprocMethod_UV = 1, .lReprocIntensity_UV = 10);

}  // namespace
}  // namespace zeph::test
