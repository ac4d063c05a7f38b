/*
 * Compares the deconvolution kernels with a plain scatter loop. A Problem owns the weights, bias,
 * input and output that its layer describes; run() fills the output and expected() computes the
 * same values independently from the current weights and bias. The later tests change one layer
 * field or make an allocation fail, then check the status, the log or the untouched output.
 */
#include "nn/cpu/layers/deconvolution.h"
#include "support/platform_hooks.h"
#include "test_map.h"

namespace zeph::test {
namespace {

struct Problem {
  static constexpr int kChannels = 4, kHeight = 3, kWidth = 19;

  // The padding takes one row and two columns off the full result. With size 2, stride 2 and
  // dilation 1 the full result is 6 x 38, so the output is 5 x 36.
  Problem(int size, int stride, int dilation, int groups, int framework = 170)
      : weights(kChannels * kChannels / groups * size * size),
        layer{size, size, stride, stride, dilation, dilation, 1, groups, framework, {0, 1, 2, 0, 0, 1}},
        output(kChannels, (kHeight - 1) * stride + (size - 1) * dilation,
               (kWidth - 1) * stride + (size - 1) * dilation - 1) {
    for (size_t i = 0; i < weights.size(); ++i) weights[i] = std::cos(0.9f * i);
    layer.stKnlMat = {kChannels, static_cast<int>(weights.size()) / kChannels, weights.data()};
    layer.stBiasData = AsVect(bias);
  }

  QvrtStatus run() const { return qvDeconvolution_neon(input, layer, output); }

  // Weights are ordered by output channel, input channel within the group, row and column. With
  // size 2 and 2 groups, weight 29 has o = 29 / 8 = 3 and i = 2 + 7 % 2 = 3, and sits at row 0,
  // column 1.
  Floats expected() const {
    const int size = layer.iKnlSize_h, perGroup = kChannels / layer.iGroupNum, area = output.area();
    Floats result(kChannels * area);
    for (int i = 0; i < kChannels * area; ++i) result[i] = bias[i / area];
    for (int w = 0; w < std::ssize(weights); ++w) {
      const int o = w / (size * size * perGroup), i = o / perGroup * perGroup + w / (size * size) % perGroup;
      for (int p = 0; p < input.area(); ++p) {
        const int y = p / kWidth * layer.iStride_h + w / size % size * layer.iDilation_h - layer.stPad.iPadTop;
        const int x = p % kWidth * layer.iStride_w + w % size * layer.iDilation_w - layer.stPad.iPadLeft;
        // Contributions that land in the cropped border are dropped.
        if (y < 0 || y >= output.iImgHgt || x < 0 || x >= output.iImgWth) continue;
        result[o * area + y * output.iImgWth + x] += weights[w] * input.plane(i)[p];
      }
    }
    return result;
  }

  // The layer points into these two vectors, so they must not reallocate while it is in use.
  // TestMap cannot be copied, which keeps a Problem from being copied with stale pointers.
  Floats weights, bias{1, 2, 3, 4};
  QvrtDeconvLayer layer;
  TestMap input{kChannels, kHeight, kWidth}, output;
};

TEST(DeconvolutionKernels, EveryPathReadsTheSameWeightOrder) {
  const LogCapture quiet;
  const std::array<int, 3> shapes[] = {{2, 2, 1}, {3, 1, 1}, {3, 2, 1}, {4, 1, 1},
                                       {4, 2, 1}, {4, 4, 1}, {3, 3, 1}, {2, 2, 2}};
  for (const auto& [size, stride, dilation] : shapes) {
    for (const int groups : {1, 2, 4}) {  // with 2, each group looks like a depthwise layer of its own
      SCOPED_TRACE(testing::Message() << size << " " << stride << " " << dilation << " " << groups);
      const Problem problem(size, stride, dilation, groups, groups == 2 ? 187 : 170);
      ExpectAllocationFailuresReported([&] { return problem.run(); });
      ExpectValuesNear(problem.output, problem.expected(), 1e-4f);
      ASSERT_EQ(qvDeconvolution_c(problem.input, problem.layer, problem.output), 0);
      ExpectValuesNear(problem.output, problem.expected(), 1e-4f);
    }
  }
}

TEST(DeconvolutionKernels, BiasFlagTwoCountsOnTheDirectPathOnly) {
  for (const auto& [stride, dilation] : {std::pair{2, 1}, {3, 1}, {2, 2}}) {
    Problem problem(2, stride, dilation, 1);
    problem.layer.iBiasTerm = 2;
    ASSERT_EQ(problem.run(), 0);
    // The layer shares this vector, so it is cleared after the run. Cleared earlier, it would hide
    // a bias that the kernel had wrongly added. With dilation 2 the bias stays in the expected
    // values.
    if (dilation == 1) problem.bias.assign(4, 0);
    ExpectValuesNear(problem.output, problem.expected(), 1e-4f);
  }
}

TEST(DeconvolutionKernels, AFailedBorderCopyOfTheGatherKernelsIsReported) {
  // The full-size target comes first, then the bordered input.
  const struct {
    int size;
    const char* logged;
  } cases[] = {{3, "qvMakeBorder3D_Neon err: 290"}, {4, "pfSrc: "}};
  for (const auto& [size, logged] : cases) {
    const Problem problem(size, 1, 1, 1);
    const LogCapture log;
    // One allocation succeeds and the next fails, which lets the target through and hits the
    // bordered input.
    PMem_FailAfter(1);
    EXPECT_EQ(problem.run(), 531) << size;
    EXPECT_FALSE(PMem_IsFailurePending());
    EXPECT_EQ(log.count(logged), 1) << size;
    EXPECT_EQ(log.count("qvMakeBorder3D_Neon err"), size == 3 ? 1 : 0) << size;
  }
}

TEST(DeconvolutionKernels, RefusalsWriteNothing) {
  const LogCapture quiet;
  // Each entry spoils a layer that is valid as built. Three groups do not divide 4 channels, and a
  // stride of INT32_MAX times 18 columns exceeds 32 bits.
  void (*const faults[])(QvrtDeconvLayer&) = {
      [](QvrtDeconvLayer& layer) { layer.stPad.iPadFlag = 0; },
      [](QvrtDeconvLayer& layer) { layer.stPad = {-1, 2, 2, 0, 0, 1}; },
      [](QvrtDeconvLayer& layer) { layer.iGroupNum = -1; },
      [](QvrtDeconvLayer& layer) { layer.iGroupNum = 3; },
      [](QvrtDeconvLayer& layer) { layer.iStride_w = INT32_MAX; },
      [](QvrtDeconvLayer& layer) { layer.iFramework = 17; },
  };
  for (const auto fault : faults) {
    Problem problem(2, 2, 1, 1);
    const Floats before = problem.output.values();
    fault(problem.layer);
    EXPECT_EQ(problem.run(), 532);
    EXPECT_EQ(problem.output.values(), before);
  }
}

}  // namespace
}  // namespace zeph::test
