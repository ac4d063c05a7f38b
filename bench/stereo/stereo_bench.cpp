// The whole stereo stage at the depth job's size, beside OpenCV's semi-global matcher on as many threads.
#include <benchmark/benchmark.h>

#include <opencv2/calib3d.hpp>

#include "support/images.h"
#include "support/stereo_scene.h"

namespace zeph::test {
namespace {

constexpr Size kSize{1000, 750};
// The other plane lies at the searched count less 12, that is 52 of 64 or 116 of 128, so both
// planes fall inside the range.
constexpr int kWallDisparity = 15;

/// A scene for which the stage searches this many disparities from 0.
TwoPlaneScene SceneFor(int disparities) { return {kSize, kWallDisparity, disparities - 12}; }

void SemiGlobalMatcher(benchmark::State& state) {
  const TwoPlaneScene scene = SceneFor(state.range(0));
  const std::vector<PointPair> points = scene.points(500);
  StereoStageInput input = scene.input();
  input.points = points.data();
  // The input only borrows the vector's storage, so `points` must outlive the loop and keep its
  // size.
  input.pointCount = points.size();
  const Owned<TaskPool> pool = TaskPool_CreateOwned(state.range(1));
  StereoResult result;
  for (auto _ : state) {
    if (result.match(pool.get(), input) != POK) return state.SkipWithError("the matching failed");
  }
  // Measured once on the last pass's result, after the clock has stopped.
  state.counters["correct"] = result.shareCorrect(scene);
}

void OpenCvSgbm3Way(benchmark::State& state) {
  const TwoPlaneScene scene = SceneFor(state.range(0));
  // This setting is global to OpenCV; it matches the pool size that the other benchmark takes from
  // the same argument.
  cv::setNumThreads(state.range(1));
  // OpenCV wants a disparity count divisible by 16, which 64 and 128 are.
  const auto matcher =
      cv::StereoSGBM::create(0, state.range(0), 5, 200, 800, 1, 31, 10, 64, 2, cv::StereoSGBM::MODE_SGBM_3WAY);
  cv::Mat disparity;
  for (auto _ : state) matcher->compute(AsCvMat(scene.luma.view()), AsCvMat(scene.aux.view()), disparity);
}

void Cases(benchmark::internal::Benchmark* bench) {
  bench->ArgNames({"disparities", "threads"})->ArgsProduct({{64, 128}, {1, 4}});
  bench->Unit(benchmark::kMillisecond)->UseRealTime();
}

BENCHMARK(SemiGlobalMatcher)->Apply(Cases);
BENCHMARK(OpenCvSgbm3Way)->Apply(Cases);

}  // namespace
}  // namespace zeph::test
