// The refinement's steps at the working size of a 12-megapixel capture, on the pools that the engine gives them.
#include <benchmark/benchmark.h>

#include "refine/grid/grid_solve.h"
#include "support/refine_scene.h"

namespace zeph::test {
namespace {

/// A textured person before a textured wall, with a noisy map that has holes.
RefineFixture Portrait() {
  RefineFixture scene({1000, 750}, 200);
  scene.addPerson({350, 150, 650, 750}, {420, 180, 580, 340}, 60);
  scene.addTexture(40);
  scene.damage(0.15, 0.02);
  return scene;
}

// Each pass builds a grid and drops it again, so its release is timed too. The vertex count is
// reported to relate the time to the grid's size.
void BM_CreateGuideGrid(benchmark::State& state) {
  RefineFixture scene = Portrait();
  const Owned<TaskPool> pool = TaskPool_CreateOwned(2);
  for (auto _ : state) state.counters["vertices"] = scene.grid(pool.get())->lattice.vertexCount;
}

// Runs one step on a pool of four. The functions below give the steps a common signature and
// ignore the arguments that their step does not take.
template <typename Step>
void BM_Step(benchmark::State& state, Step step) {
  RefineFixture scene = Portrait();
  const Owned<TaskPool> pool = TaskPool_CreateOwned(4);
  // Built once and shared by all passes, so its cost stays out of the step's time.
  const Owned<GuideGrid> grid = scene.grid(nullptr);
  // Deep copies of the damaged maps. The steps work on the scene's own maps, so without these a
  // later pass could start from an earlier one's result.
  const cv::Mat disparity = scene.disparity.clone(), confidence = scene.confidence.clone();
  for (auto _ : state) {
    state.PauseTiming();
    // The sizes and types match, so copyTo writes into the existing buffers instead of allocating
    // new ones.
    disparity.copyTo(scene.disparity);
    confidence.copyTo(scene.confidence);
    state.ResumeTiming();
    if (step(pool.get(), grid.get(), scene.maps(), scene.scene()) != POK) state.SkipWithError("the step failed");
  }
}

// Takes the scene by value, so that clearing the faces here leaves the fixture's scene alone. The
// flags are an output that the benchmark drops.
Result Analyse(TaskPool* pool, GuideGrid*, const RefineMaps& maps, RefineScene scene) {
  NarrowFlags flags;
  scene.faces = {};
  return DispRefine_AnalyseSubject(pool, maps, scene, flags);
}

Result MergePortrait(TaskPool* pool, GuideGrid*, const RefineMaps& maps, const RefineScene& scene) {
  return DispRefine_ApplyPortraitMask(pool, maps, scene, true);
}

// Needs the grid as well as the maps, and hands over the confidence and the disparity separately.
Result Solve(TaskPool* pool, GuideGrid* grid, const RefineMaps& maps, const RefineScene&) {
  return DispRefine_SolveOnGrid(pool, grid, maps.confidence, maps.disparity, false);
}

Result Finish(TaskPool* pool, GuideGrid* grid, const RefineMaps& maps, const RefineScene& scene) {
  return DispRefine_RunDBF(pool, nullptr, grid, maps, scene, {});
}

BENCHMARK(BM_CreateGuideGrid)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Step, AnalyseSubject, Analyse)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Step, ApplyPortraitMask, MergePortrait)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Step, SolveOnGrid, Solve)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Step, RunDBF, Finish)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace zeph::test
