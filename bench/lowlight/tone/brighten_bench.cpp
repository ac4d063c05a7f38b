/*
 * Times the brightening of a dark 12-megapixel NV21 frame on a pool of four, starting each pass
 * from the same random pixels.
 */
#include <benchmark/benchmark.h>

#include "lowlight/tone/brighten.h"
#include "support/images.h"

namespace zeph::test {
namespace {

void Brighten12Megapixels(benchmark::State& state) {
  const TestImage dark(PIXEL_NV21, 4000, 3000), image(PIXEL_NV21, 4000, 3000);
  FillRandom(dark.plane(0), 1, 10, 50);
  FillRandom(dark.plane(1), 2, 118, 138);
  const Owned<TaskPool> pool = TaskPool_CreateOwned(4);
  const BrightenFrame frame = BrightenFrame_FromImage(image);
  const BrightenParam param{.lLightLevel = 40};
  for (auto _ : state) {
    state.PauseTiming();
    // The frame is made from `image` and the call gets no separate output, so the dark pixels are
    // put back first, off the clock.
    PlaneImage_CopyPlanes(dark, image);
    state.ResumeTiming();
    benchmark::DoNotOptimize(LowLight_Brighten(nullptr, pool.get(), &frame, &param));
  }
}
BENCHMARK(Brighten12Megapixels)->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime();

}  // namespace
}  // namespace zeph::test
