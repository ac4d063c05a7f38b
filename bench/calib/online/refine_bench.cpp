/*
 * Times the online refinement of a stereo pair's rectification, on two workers. The pair is
 * rendered once, with the aux camera rolled and shifted by rows so that there is a misalignment to
 * correct, and its luma planes feed every run.
 */
#include "calib/online/refine.h"

#include <benchmark/benchmark.h>

#include "support/scene_renderer.h"

namespace zeph::test {
namespace {

/// At the working size of a 12-megapixel capture.
void Refine(benchmark::State& state) {
  StereoScene scene = CardScene({1008, 756});
  scene.auxRoll = 0.3;
  scene.auxRowShift = 2;
  const StereoFrames frames = RenderStereoScene(scene);
  const auto pool = TaskPool_CreateOwned(2);
  const RectRefineInput input{.main = frames.main.plane(0), .aux = frames.aux.plane(0), .focalLength = 800};
  for (auto _ : state) {
    // New each time, so that no run starts from the result before it.
    RectRefineOutput output;
    if (RectRefine_Run(pool.get(), nullptr, input, output) != POK) state.SkipWithError("the refinement failed");
  }
}
BENCHMARK(Refine)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

}  // namespace
}  // namespace zeph::test
