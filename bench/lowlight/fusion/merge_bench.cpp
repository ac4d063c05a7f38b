/*
 * Times the merge of a six-frame burst at full size, for two pixel formats and with or without
 * known motion. The burst's own shifts supply the motions, so registration costs nothing here and
 * its errors cannot disturb the figures.
 */
#include <benchmark/benchmark.h>

#include "lowlight/fusion/merge/merge.h"
#include "support/burst.h"

namespace zeph::test {
namespace {

/// Without registration every edge counts as moving, which is the worst case for the spatial fill.
void MergeSixFramesOf12Megapixels(benchmark::State& state, uint32_t format, bool registered) {
  const BurstSettings settings{format, {4000, 3000}, {{0, 0}, {4, -2}, {-6, 2}, {2, 8}, {12, 6}, {-8, -10}}};
  const Burst burst = MakeBurst(settings);
  const std::vector<PlaneImage> frames = burst.descriptors();
  std::vector<FusionMotion> motions(frames.size());
  // When `registered` is false the loop ends at once, and the motions stay as their default
  // constructor left them.
  for (size_t frame = 0; registered && frame < frames.size(); ++frame) {
    const cv::Point2f shift = settings.shifts[frame];
    // Each cell gets the same row-major 3x3 translation: the second frame, shifted by {4, -2},
    // gets rows 1 0 4, 0 1 -2 and 0 0 1.
    motions[frame].cells.fill({1, 0, shift.x, 0, 1, shift.y, 0, 0, 1});
  }
  const TestImage output(format, 4000, 3000);
  const Owned<TaskPool> pool = TaskPool_CreateOwned(4);
  const FusionState fusion{.fNoise = 45, .lLayerNum = 1};
  for (auto _ : state) {
    benchmark::DoNotOptimize(Fusion_Merge(nullptr, pool.get(), {frames, motions, kFusionGrid}, fusion, output));
  }
}

void WallAndProcessorTime(benchmark::internal::Benchmark* run) {
  run->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime()->Iterations(10);
}

BENCHMARK_CAPTURE(MergeSixFramesOf12Megapixels, Nv21, PIXEL_NV21, true)->Apply(WallAndProcessorTime);
BENCHMARK_CAPTURE(MergeSixFramesOf12Megapixels, Nv21Moving, PIXEL_NV21, false)->Apply(WallAndProcessorTime);
BENCHMARK_CAPTURE(MergeSixFramesOf12Megapixels, I420, PIXEL_I420, true)->Apply(WallAndProcessorTime);

}  // namespace
}  // namespace zeph::test
