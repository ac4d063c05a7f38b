/*
 * Times the remapping of a 12-megapixel pair through coarse maps, upright and with a quarter turn,
 * and the warp of a single gray plane with each of two samplings. Both apply the same slight
 * matrix, and all planes and maps are prepared before the timed loops.
 */
#include "calib/resample/remap.h"

#include <benchmark/benchmark.h>

#include "calib/resample/warp.h"
#include "support/images.h"

namespace zeph::test {
namespace {

constexpr Size kFrame{4032, 3024}, kMap{1008, 756};
constexpr Mat3D kSlightRoll{1, -0.003, 1.3, 0.003, 1, -2.6, 1e-6, -2e-6, 1};

void RemapPair(benchmark::State& state) {
  const int degree = static_cast<int>(state.range(0));
  TestImage main(PIXEL_NV21, kFrame.width, kFrame.height), aux(PIXEL_NV21, kFrame.width, kFrame.height);
  EngineContext engine;
  engine.pMainImg = &main;
  engine.pAuxImg = &aux;
  // The tuples hold references, so x and y are the engine's own maps and not copies.
  for (auto [x, y] :
       {std::tie(engine.pRectMainMapX, engine.pRectMainMapY), std::tie(engine.pRectAuxMapX, engine.pRectAuxMapY)}) {
    if (x.allocate(kMap) != POK || y.allocate(kMap) != POK) return state.SkipWithError("no memory");
    for (int i = 0; i < kMap.width * kMap.height; ++i) {
      // A map entry holds a frame position, and 4032 / 1008 = 3024 / 756 = 4. Entry 1010 is column
      // 2 of row 1, so it points to (8, 4).
      x.data[i] = 4 * (i % kMap.width);
      y.data[i] = 4 * (i / kMap.width);
    }
  }
  // A quarter turn swaps the sides: 90 % 180 is not 0, so the outputs are 756 x 1008.
  const Size grid = degree % 180 ? Size{kMap.height, kMap.width} : kMap;
  const TestPlane<uint8_t> mainY(grid.width, grid.height), auxY(grid.width, grid.height);
  const TestPlane<Pixel2> mainUV(grid.width, grid.height);
  const auto pool = TaskPool_CreateOwned(2);
  for (auto _ : state) Rectify_RemapPair(engine, pool.get(), {kSlightRoll, kSlightRoll, degree}, {mainY, mainUV, auxY});
}
BENCHMARK(RemapPair)->Arg(0)->Arg(90)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

void WarpGray(benchmark::State& state) {
  const TestPlane<uint8_t> src(kMap.width, kMap.height), dst(kMap.width, kMap.height);
  for (auto _ : state) Rectify_WarpGray(nullptr, src, dst, kSlightRoll, static_cast<WarpSampling>(state.range(0)));
}
BENCHMARK(WarpGray)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace zeph::test
