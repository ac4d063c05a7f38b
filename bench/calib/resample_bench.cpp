/*
 * Times three steps of rectification at 12 megapixels: building the maps, rectifying and shrinking
 * a pair through them, and warping disparity results back. All share one engine type, which has
 * its calibration, pool and maps ready once constructed. The last two benchmarks only read that
 * engine, while the first rebuilds its maps in every iteration.
 */
#include <benchmark/benchmark.h>

#include "calib/geometry/map_builders.h"
#include "calib/resample/back_warp.h"
#include "calib/resample/rectify_resize.h"
#include "support/calibration_blob.h"
#include "support/images.h"

namespace zeph::test {
namespace {

constexpr Size kFrame{4032, 3024};
constexpr Size kGrid{1008, 756};

/// An engine with the maps of a slightly distorted and turned 12-megapixel pair.
struct MappedEngine : EngineContext {
  // The calibration must be in place before the maps are built, since buildMaps() dereferences it.
  // The done flag becomes true only if every allocation and the build succeed.
  MappedEngine() {
    CalibratedPair pair = IdealPair(kFrame);
    pair.main.k[0] = pair.aux.k[0] = 0.03f;
    pair.rotation = {0.005f, -0.004f, 0.01f};
    pCaliData = CalibrationParams(pair);
    pPoolBands = TaskPool_CreateOwned(4);
    bCaliDone = buildMaps() == POK;
  }

  // Allocates the six maps before filling them and stops at the first failure. The allocate calls
  // are repeated on each call, so the BuildMaps benchmark times them too.
  Result buildMaps() {
    for (Plane<float>* map :
         {&pRectMainMapX, &pRectMainMapY, &pRectAuxMapX, &pRectAuxMapY, &pRectMainScaledMapX, &pRectMainScaledMapY}) {
      RETURN_IF_FAILED(map->allocate(kGrid));
    }
    return Rectify_BuildMaps(*this, kFrame, kFrame, kGrid, RectifyCalibRecord_FromParams(*pCaliData));
  }
};

void BuildMaps(benchmark::State& state) {
  MappedEngine engine;
  // Set after construction, so the constructor's maps are built before these settings and only the
  // timed rebuilds see them. Argument 1 turns the distortion tables on.
  engine.bEnableDistortion = state.range(0);
  engine.pDistCoefMain = engine.pDistCoefAux = DistortionProfile{};
  for (auto _ : state) engine.buildMaps();
}
BENCHMARK(BuildMaps)->ArgName("tables")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void RectifyAndResize(benchmark::State& state) {
  const MappedEngine engine;
  const TestImage main(PIXEL_NV21, kFrame.width, kFrame.height), aux(PIXEL_NV21, kFrame.width, kFrame.height);
  const TestPlane<uint8_t> mainY(kGrid.width, kGrid.height), auxY(kGrid.width, kGrid.height);
  const TestPlane<Pixel2> mainUV(kGrid.width, kGrid.height);
  for (auto _ : state) {
    if (Rectify_RunRSR(engine, main, aux, {mainY, mainUV, auxY}) != POK) state.SkipWithError("failed");
  }
}
BENCHMARK(RectifyAndResize)->Unit(benchmark::kMillisecond)->UseRealTime();

void BackWarp(benchmark::State& state) {
  const MappedEngine engine;
  const int degree = state.range(0);
  // The result planes take the turned shape: 1008 x 756 at 0 degrees, 756 x 1008 at 90.
  const auto [width, height] = degree % 180 ? Size{kGrid.height, kGrid.width} : kGrid;
  const TestPlane<uint8_t> disparity(width, height), sideA(width, height), sideB(width, height);
  const TestPlane<int32_t> confidence(width, height);
  for (auto _ : state) {
    if (Rectify_ApplyWarp(engine, {disparity, confidence, sideA, sideB}, degree) != POK) state.SkipWithError("failed");
  }
}
BENCHMARK(BackWarp)->ArgName("degree")->Arg(0)->Arg(90)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace zeph::test
