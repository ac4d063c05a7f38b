#include "nn/cpu/layers/dropout.h"
#include "nn/cpu/layers/fully_connected.h"
#include "nn/cpu/layers/input_image.h"
#include "nn/cpu/layers/lrn.h"
#include "nn/cpu/layers/normalize.h"
#include "nn/cpu/layers/resize_bilinear.h"
#include "nn/cpu/layers/sigmoid.h"
#include "nn/cpu/layers/softmax.h"
#include "support/platform_hooks.h"
#include "test_map.h"

namespace zeph::test {
namespace {

TEST(ArithmeticLayers, SigmoidApproximatesOnlyWholeGroupsOfFour) {
  const TestMap map(1, 1, 6, {0, 20, -100, NAN, 0, 20});
  ASSERT_EQ(qvSigmoid_neon(map, map), 0);
  const Floats y = map.values();
  EXPECT_EQ(y[0], 0.5f - 0x1p-19f);
  EXPECT_EQ(y[1], 1 - 0x1p-18f);
  EXPECT_TRUE(y[2] >= 0 && y[2] < 1e-37f);
  EXPECT_TRUE(std::isnan(y[3]));
  EXPECT_EQ(y[4], 0.5f);
  EXPECT_EQ(y[5], 1);
}

TEST(ArithmeticLayers, FastKernelsStayCloseToTheirPlainTwins) {
  const TestMap input(3, 5, 7), fast(3, 5, 7), plain(3, 5, 7);
  const auto expectClose = [&](QvrtStatus fastStatus, QvrtStatus plainStatus) {
    ASSERT_EQ(fastStatus | plainStatus, 0);
    ExpectValuesNear(fast, plain.values(), 5e-6f);
  };
  expectClose(qvSigmoid_neon(input, fast), qvSigmoid_c(input, plain));
  expectClose(qvSoftmax_neon(input, fast, 768), qvSoftmax_c(input, plain, 768));
  expectClose(qvLrn_neon(input, {4, 3, 0.75f, 0}, fast), qvLrn_c(input, {4, 3, 0.75f, 0}, plain));
  const TestMap small(3, 2, 3);
  expectClose(qvResizeBilinear_neon(small, 0, fast), qvResizeBilinear_c(small, 0, plain));
  Floats factor{1.5f};
  for (const int spatial : {0, 1}) {
    const QvrtNormalizeLayer layer{spatial, 1, 1e-6f, 1, AsVect(factor)};
    expectClose(qvNormalize_neon(input, layer, fast), qvNormalize_c(input, layer, plain));
  }
}

TEST(ArithmeticLayers, FullyConnectedSumsFromTheBias) {
  // 2^24 + 1 rounds back to 2^24, so a sum that starts from the bias ends one lower than one that adds it last.
  const float large = 0x1p24f;
  Floats weights{1, 2, 3, 1, 1, 1}, bias{0.5f, large}, pair{1, -1}, pairWeights{1, 1}, pairBias{large};
  const TestMap channels(3, 1, 1, {1, 1, -1}), vector(1, 1, 2, pair, 1);
  for (const auto fullyConnect : {qvFullyConnected_neon, qvFullyConnected_c}) {
    const TestMap output(1, 1, 2, {}, 1), single(1, 1, 1, {}, 1);
    ASSERT_EQ(fullyConnect(channels, {1, {2, 3, weights.data()}, AsVect(bias)}, output), 0);
    EXPECT_EQ(output.values()[0], 0.5f);
    EXPECT_EQ(large - output.values()[1], 1);
    ASSERT_EQ(fullyConnect(vector, {1, {1, 2, pairWeights.data()}, AsVect(pairBias)}, single), 0);
    EXPECT_EQ(large - single.values()[0], 1);
  }
}

TEST(ArithmeticLayers, SoftmaxCode770ActsDownTheColumns) {
  const TestMap map(1, 2, 2, {-1000, 5, -1000, 5});
  ASSERT_EQ(qvSoftmax_neon(map, map, 770), 0);
  EXPECT_EQ(map.values(), Floats(4, 0.5f));
}

TEST(ArithmeticLayers, AnEvenLrnWindowReachesFurtherBack) {
  const TestMap channels(3, 1, 1, {1, 2, 3}), row(1, 1, 3, {1, 2, 3});
  ASSERT_EQ(qvLrn_neon(channels, {2, 2, 1, QVRT_LRN_ACROSS_CHANNELS}, channels), 0);
  ASSERT_EQ(qvLrn_neon(row, {2, 4, 1, QVRT_LRN_WITHIN_CHANNEL}, row), 0);
  ExpectValuesNear(channels, {1 / 2.f, 2 / 6.f, 3 / 14.f}, 1e-7f);
  EXPECT_EQ(row.values(), channels.values());
}

TEST(ArithmeticLayers, RefusalsWriteNothing) {
  const LogCapture quiet;
  const TestMap map(2, 3, 3), output(2, 1, 3);
  const Floats before = output.values();
  Floats data(3 * 18);
  EXPECT_EQ(qvDropOut_neon(map, output, 2), 388);
  EXPECT_EQ(qvDropOutVec_neon(AsVect(data), output.vector(), 2), 388);
  EXPECT_EQ(qvFullyConnected_neon(map, {0, {3, 18, data.data()}}, output), 132);
  EXPECT_EQ(qvLrn_neon(map, {3, 1, 1, 0}, output), 322);
  EXPECT_EQ(qvLrn_neon(output, {0, 1, 1, 0}, output), 322);
  EXPECT_EQ(qvLrn_neon(output, {3, 1, 1, 2}, output), 322);
  for (const int axis : {256, 513, 771, -1}) EXPECT_EQ(qvSoftmax_neon(output, output, axis), 356);
  EXPECT_EQ(qvSoftmax_neon(map, output, 768), 356);
  EXPECT_EQ(qvNormalize_neon(output, {0, 0, 0, 1, {1, data.data()}}, output), 820);
  EXPECT_EQ(qvResizeBilinear_neon(map, 1, output), 900);
  EXPECT_EQ(qvInpImgProcess_neon({QVRT_PIXEL_R_G_B, 116, 2, 4, 1, data.data()}, output), 580);
  EXPECT_EQ(qvInpImgProcess_neon({QVRT_PIXEL_R_G_B, 1, 1, 3, 1, data.data()}, output), 580);
  EXPECT_EQ(qvInpImgProcess_neon({QVRT_PIXEL_R_G_B, 1, 2, 3, 1, nullptr}, output), 580);
  EXPECT_EQ(qvInpImgProcess_neon({QVRT_PIXEL_GRAY, 116, 1, 3, 1, data.data()}, output.channels(0, 1)), 580);
  EXPECT_EQ(qvSubMeanAndNorm_neon(output, {1, 1, 0, data.data()}), 868);
  EXPECT_EQ(output.values(), before);
}

}  // namespace
}  // namespace zeph::test
