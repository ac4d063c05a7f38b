/*
 * Times the registration of a six-frame burst with known shifts on a pool of four. The burst and
 * the pool are built once, outside the measured loop.
 */
#include <benchmark/benchmark.h>

#include "lowlight/fusion/registration/register_frames.h"
#include "support/burst.h"

namespace zeph::test {
namespace {

void RegisterSixFramesOf12Megapixels(benchmark::State& state) {
  const Burst burst =
      MakeBurst({.size = {4000, 3000}, .shifts = {{0, 0}, {4, -2}, {-6, 2}, {2, 8}, {12, 6}, {-8, -10}}});
  const std::vector<PlaneImage> frames = burst.descriptors();
  const Owned<TaskPool> pool = TaskPool_CreateOwned(4);
  for (auto _ : state) {
    // New for each pass, so that none starts from the motions or state of the one before.
    FusionState fusion;
    std::vector<FusionMotion> motions(frames.size());
    benchmark::DoNotOptimize(Fusion_RegisterFrames(nullptr, pool.get(), frames, 0, {}, fusion, motions));
  }
}

BENCHMARK(RegisterSixFramesOf12Megapixels)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MeasureProcessCPUTime()
    ->Iterations(10);

}  // namespace
}  // namespace zeph::test
