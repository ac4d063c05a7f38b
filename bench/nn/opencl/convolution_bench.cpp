// Multiply-adds per second of the convolutions that segmentation nets are made of, on whatever device the driver
// offers.
#include <benchmark/benchmark.h>

#include "nn/opencl/test_net.h"

namespace zeph::test {
namespace {

using namespace model;

constexpr int kLayers = 8;  // enough to hide the transfers

void Convolutions(benchmark::State& state, Conv conv, bool withRelu) {
  const auto channels = static_cast<int>(state.range(0)), side = static_cast<int>(state.range(1));
  conv.outChannels = channels;
  // Any group count but 1 means depthwise and is replaced by the channel count, since that is
  // known only here: 96 channels give 96 groups.
  if (conv.groups != 1) conv.groups = channels;
  Graph graph;
  TensorId tensor = graph.input("in", {channels, side, side});
  for (int i = 0; i < kLayers; ++i) {
    // Each filter reads the tensor before it, so the layers form a chain; equal input and output
    // channels make that possible.
    tensor = AddRandomFilter(graph, conv, tensor);
    if (withRelu) tensor = graph.add(Relu6{}, tensor);
  }
  graph.output("out", tensor);

  TestNetCL net(graph);
  // Builds the net and runs it once before the clock starts, so the loop times forward passes
  // alone.
  if (net.buildAndRun() != 0) return state.SkipWithError("the net does not run");
  for (auto _ : state) qvSuperNetCLForward(&net.net, 1, &net.pass);
  const int64_t fanIn = channels / conv.groups * conv.kernel.y * conv.kernel.x;
  // Every layer keeps the side. Depthwise with 96 channels and side 40 costs 9 * 96 * 40 * 40 =
  // 1,382,400 per layer, and 11,059,200 over the eight.
  state.SetItemsProcessed(state.iterations() * kLayers * fanIn * channels * side * side);
}

void Sizes(benchmark::internal::Benchmark* run) {
  run->Args({32, 160})->Args({96, 40})->Args({256, 10})->UseRealTime()->Unit(benchmark::kMillisecond);
}

const Conv kDepthwise = {.kernel = 3, .groups = 0, .pad = Padding::All(1)};

BENCHMARK_CAPTURE(Convolutions, Pointwise, Conv{}, false)->Apply(Sizes);
BENCHMARK_CAPTURE(Convolutions, PointwiseRelu, Conv{}, true)->Apply(Sizes);
BENCHMARK_CAPTURE(Convolutions, Depthwise, kDepthwise, false)->Apply(Sizes);
BENCHMARK_CAPTURE(Convolutions, DepthwiseRelu, kDepthwise, true)->Apply(Sizes);

}  // namespace
}  // namespace zeph::test
