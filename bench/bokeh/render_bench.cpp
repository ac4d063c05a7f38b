// A first refocus of 12 megapixels on four workers, with everything but the subject blurred.
#include <benchmark/benchmark.h>

#include "support/bokeh_render.h"

namespace zeph::test {
namespace {

// Each iteration renders with a new context, so nothing kept in the context carries over and every
// render counts as a first one. The pool, the scene and the output are built once, outside the
// timing.
void Refocus(benchmark::State& state, int path, bool halfBlur, int diameter) {
  const Owned<TaskPool> pool = TaskPool_CreateOwned(4);
  const LitScene scene({4000, 3000}, {1000, 750});
  const TestImage result(PIXEL_NV21, 4000, 3000);
  for (auto _ : state) {
    VozirevContext ctx;
    InitRenderContext(ctx, pool.get(), path);
    // Set after the initialisation, so that this choice has the last word.
    ctx.bHalfBlur = halfBlur;
    if (RenderPicture(ctx, scene.picture, scene.map, diameter, result) != POK) state.SkipWithError("no render");
  }
}

void InMilliseconds(benchmark::internal::Benchmark* bench) {
  bench->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime();
}

BENCHMARK_CAPTURE(Refocus, TwoLayers, kRenderPathTwoLayer, false, 70)->Apply(InMilliseconds);
BENCHMARK_CAPTURE(Refocus, OneLayer, kRenderPathScatter, false, 70)->Apply(InMilliseconds);
// Half of the 70 the other two cases pass.
BENCHMARK_CAPTURE(Refocus, HalfBlur, kRenderPathScatter, true, 35)->Apply(InMilliseconds);

}  // namespace
}  // namespace zeph::test
