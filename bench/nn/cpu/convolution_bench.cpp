// Multiply-adds per second of the convolutions that carry a mobile detector.
#include "nn/cpu/conv/convolution.h"

#include <benchmark/benchmark.h>

#include "support/net_reference.h"

namespace zeph::test {
namespace {

// The part of a case that its sizes share; channels and side come from the benchmark's arguments,
// so one Layer serves several sizes.
struct Layer {
  int kernel, stride;
  bool depthwise;
};

/// The arguments are the input channels, the output channels and the input's side.
void Convolution(benchmark::State& state, Layer layer) {
  const auto inputs = static_cast<int>(state.range(0)), outputs = static_cast<int>(state.range(1));
  const auto side = static_cast<int>(state.range(2));
  // Depthwise gives each input channel a group of its own. Padding by half the kernel keeps the
  // side at stride 1: a kernel of 3 pads by 1, a kernel of 1 by 0.
  const int groups = layer.depthwise ? inputs : 1, pad = layer.kernel / 2;
  // The weights behind one output value: 96 inputs and a 3x3 kernel give 864 in a single group,
  // but depthwise gives 9 for any channel count.
  const int fanIn = inputs / groups * layer.kernel * layer.kernel;

  QvrtScratchImg input, output;
  // The plain division agrees with the padded convolution's size for the cases below: side 192,
  // kernel 3 and stride 2 give (192 + 2 - 3) / 2 + 1 = 96.
  if (!input.allocate(inputs, side, side) || !output.allocate(outputs, side / layer.stride, side / layer.stride)) {
    return state.SkipWithError("no memory");
  }
  // Counted by the pitch rather than by side * side, so that the copy also covers any gap between
  // channels.
  const model::Floats values = RandomFloats(inputs * input.iImgPitch, 1);
  std::copy(values.begin(), values.end(), input.pfImgData);
  model::Floats weights = RandomFloats(outputs * fanIn, 2), bias = RandomFloats(outputs, 3);
  const QvrtConvParam param = {.iKnlSize_h = layer.kernel,
                               .iKnlSize_w = layer.kernel,
                               .iStride_h = layer.stride,
                               .iStride_w = layer.stride,
                               .iDilation_h = 1,
                               .iDilation_w = 1,
                               .iBiasTerm = 1,
                               .iGroupNum = groups,
                               .stPad = {pad, pad, pad, pad, QVRT_PAD_CONSTANT, pad > 0},
                               .stKnlMat = {outputs, fanIn, weights.data()},
                               .stBiasData = {outputs, bias.data()}};
  for (auto _ : state) {
    if (qvConvGroups_neon(input, param, output) != 0) return state.SkipWithError("refused");
  }
  // The flag multiplies this cost of one pass by the iterations and divides by the time. The
  // leading 1.0 makes the whole product a double.
  state.counters["multiply-adds"] = {1.0 * outputs * output.area() * fanIn,
                                     benchmark::Counter::kIsIterationInvariantRate};
}

BENCHMARK_CAPTURE(Convolution, 1x1, {1, 1, false})->Args({24, 48, 96})->Args({96, 96, 24})->Args({192, 192, 6});
BENCHMARK_CAPTURE(Convolution, 3x3, {3, 1, false})->Args({24, 24, 48})->Args({96, 96, 12});
BENCHMARK_CAPTURE(Convolution, 3x3_stride2, {3, 2, false})->Args({3, 24, 192});
BENCHMARK_CAPTURE(Convolution, depthwise, {3, 1, true})->Args({48, 48, 48})->Args({192, 192, 12});
BENCHMARK_CAPTURE(Convolution, depthwise_stride2, {3, 2, true})->Args({24, 24, 96});

}  // namespace
}  // namespace zeph::test
