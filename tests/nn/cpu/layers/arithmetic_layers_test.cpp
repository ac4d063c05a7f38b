/*
 * Tests the arithmetic layer kernels, which come in pairs: a fast version ending in _neon and a
 * plain one ending in _c. One test runs both on the same input and allows a small difference,
 * another holds both to results worked out by hand. The rest fix single rules such as window
 * placement, flag values and refusals. Many calls pass one map as input and output, so working in
 * place is covered too.
 */
#include "nn/cpu/layers/dropout.h"
#include "nn/cpu/layers/fully_connected.h"
#include "nn/cpu/layers/input_image.h"
#include "nn/cpu/layers/lrn.h"
#include "nn/cpu/layers/normalize.h"
#include "nn/cpu/layers/pooling.h"
#include "nn/cpu/layers/relu.h"
#include "nn/cpu/layers/resize_bilinear.h"
#include "nn/cpu/layers/scale.h"
#include "nn/cpu/layers/sigmoid.h"
#include "nn/cpu/layers/softmax.h"
#include "support/platform_hooks.h"
#include "test_map.h"

namespace zeph::test {
namespace {

TEST(ArithmeticLayers, SigmoidApproximatesOnlyWholeGroupsOfFour) {
  // The first four values form one group and the last two are left over, so 0 and 20 appear once
  // in each part. The NaN sits inside the group and must not spread to its neighbours.
  const TestMap map(1, 1, 6, {0, 20, -100, NAN, 0, 20});
  ASSERT_EQ(qvSigmoid_neon(map, map), 0);
  const Floats y = map.values();
  // The approximation lands just below the true value, while the leftover zero at index 4 gives
  // exactly 0.5.
  EXPECT_EQ(y[0], 0.5f - 0x1p-19f);
  EXPECT_EQ(y[1], 1 - 0x1p-18f);
  EXPECT_TRUE(y[2] >= 0 && y[2] < 1e-37f);
  // Written as a range because e^-100 is below the smallest normal float and may come out as 0.
  EXPECT_TRUE(std::isnan(y[3]));
  EXPECT_EQ(y[4], 0.5f);
  // 1 - e^-20 is closer to 1 than a float can show, so the exact path rounds to 1.
  EXPECT_EQ(y[5], 1);
}

TEST(ArithmeticLayers, FastKernelsStayCloseToTheirPlainTwins) {
  const TestMap input(3, 5, 7), fast(3, 5, 7), plain(3, 5, 7);
  const auto expectMapsClose = [](QvrtStatus fastStatus, QvrtStatus plainStatus, const TestMap& fastMap,
                                  const TestMap& plainMap) {
    // The statuses are combined by OR, so a failure of either twin stops the comparison.
    ASSERT_EQ(fastStatus | plainStatus, 0);
    ExpectValuesNear(fastMap, plainMap.values(), 5e-6f);
  };
  const auto expectClose = [&](QvrtStatus fastStatus, QvrtStatus plainStatus) {
    expectMapsClose(fastStatus, plainStatus, fast, plain);
  };
  expectClose(qvSigmoid_neon(input, fast), qvSigmoid_c(input, plain));
  expectClose(qvSoftmax_neon(input, fast, 768), qvSoftmax_c(input, plain, 768));
  expectClose(qvLrn_neon(input, {4, 3, 0.75f, 0}, fast), qvLrn_c(input, {4, 3, 0.75f, 0}, plain));
  // Enlarges 2x3 planes to the 5x7 of the output maps.
  const TestMap small(3, 2, 3);
  expectClose(qvResizeBilinear_neon(small, 0, fast), qvResizeBilinear_c(small, 0, plain));
  Floats factor{1.5f};
  for (const int spatial : {0, 1}) {
    const QvrtNormalizeLayer layer{spatial, 1, 1e-6f, 1, AsVect(factor)};
    expectClose(qvNormalize_neon(input, layer, fast), qvNormalize_c(input, layer, plain));
  }
  Floats slopes{0.1f, -2, 0.5f};
  // Mode 2 takes a single slope instead of one per channel; the worked values below cover it.
  for (const int mode : {0, 1, 3}) {
    const QvrtReluLayer layer{AsVect(slopes), mode};
    expectClose(qvRelu_neon(input, layer, fast), qvRelu_c(input, layer, plain));
  }
  expectClose(qvDropOut_neon(input, fast, 0.5f), qvDropOut_c(input, plain, 0.5f));
  Floats factors{2, -1, 0.25f}, offsets{1, 0.5f, -3};
  const QvrtScaleLayer scale{1, AsVect(factors), AsVect(offsets)};
  expectClose(qvScale_neon(input, scale, fast), qvScale_c(input, scale, plain));

  std::vector<uint8_t> pixels(9 * 6 * 3);
  // The cast wraps modulo 256, and as 37 is odd none of the 162 bytes repeats.
  for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<uint8_t>(i * 37);
  Floats mean{100, 120, 140}, norm{0.01f, 0.02f, 0.03f};
  const QvrtMeanNorm standardise{0, 1, 1, mean.data(), norm.data()};
  for (const auto& [width, height] : {std::pair{7, 5}, {9, 6}}) {  // the net's own size, and one that is resized
    const QvrtInpImgLayer layer{QVRT_PIXEL_RGB | QVRT_PIXEL_TO_BGR, 1, 3, width, height, pixels.data(), standardise};
    expectClose(qvInpImgProcess_neon(layer, fast), qvInpImgProcess_c(layer, plain));
  }
  // values() leaves out the padding between planes, so this is a dense array of 3 * 5 * 7 floats.
  const Floats planes = input.values();
  const QvrtInpImgLayer planar{QVRT_PIXEL_R_G_B, 116, 3, 7, 5, planes.data(), {0, 1, 0, mean.data()}};
  expectClose(qvInpImgProcess_neon(planar, fast), qvInpImgProcess_c(planar, plain));
  // Works in place on what the planar call above left in both maps, so it has to follow that call.
  expectClose(qvSubMeanAndNorm_neon(fast, standardise), qvSubMeanAndNorm_c(plain, standardise));

  // Eleven values make two groups of four and three left over, so both the vector loop and the
  // tail run.
  const TestMap line(1, 1, 11, {}, 1), fastLine(1, 1, 11, {}, 1), plainLine(1, 1, 11, {}, 1);
  const auto expectLinesClose = [&](QvrtStatus fastStatus, QvrtStatus plainStatus) {
    expectMapsClose(fastStatus, plainStatus, fastLine, plainLine);
  };
  Floats lineSlopes = line.values();
  for (const int mode : {1, 3}) {
    const QvrtReluLayer layer{AsVect(lineSlopes), mode};
    expectLinesClose(qvReluVec_neon(line.vector(), layer, fastLine.vector()),
                     qvReluVec_c(line.vector(), layer, plainLine.vector()));
  }
  expectLinesClose(qvSigmoidVec_neon(line.vector(), fastLine.vector()),
                   qvSigmoidVec_c(line.vector(), plainLine.vector()));
  expectLinesClose(qvDropOutVec_neon(line.vector(), fastLine.vector(), -1.5f),
                   qvDropOutVec_c(line.vector(), plainLine.vector(), -1.5f));
  // Eleven rows of 105 weights: one row per output, one column for each of the 3 * 5 * 7 input
  // values.
  Floats weights = TestMap(11, 1, 105).values(), bias = line.values();
  for (float& weight : weights) weight *= 0.01f;
  const QvrtFCLayer connect{1, {11, 105, weights.data()}, AsVect(bias)};
  expectLinesClose(qvFullyConnected_neon(input, connect, fastLine), qvFullyConnected_c(input, connect, plainLine));

  for (const QvrtPoolType type : {QVRT_POOL_MAX, QVRT_POOL_AVERAGE}) {
    const QvrtPoolingLayer global{.iIsGlobalPool = 1, .enPoolType = type};
    // The same pooling result goes once into three 1x1 planes and once into a vector of three.
    const TestMap fastPlanes(3, 1, 1), plainPlanes(3, 1, 1), fastValues(1, 1, 3, {}, 1), plainValues(1, 1, 3, {}, 1);
    expectMapsClose(qvGlobalPooling_neon(input, global, fastPlanes), qvGlobalPooling_c(input, global, plainPlanes),
                    fastPlanes, plainPlanes);
    expectMapsClose(qvGlobalPoolingVec_neon(input, global, fastValues.vector()),
                    qvGlobalPoolingVec_c(input, global, plainValues.vector()), fastValues, plainValues);
  }
}

TEST(ArithmeticLayers, BothTwinsGiveTheWorkedValues) {
  Floats slopes{0.1f, 0.2f, 0.3f}, oneSlope{0.1f}, factors{2, 3, 4}, offsets{1, 1, 1};
  for (const auto relu : {qvRelu_neon, qvRelu_c}) {
    const TestMap map(3, 1, 2, {7.5f, -2, 7.5f, -2, 7.5f, -2}), output(3, 1, 2);
    // Mode 0 cuts negatives to 0, mode 1 multiplies them by the channel's slope (-2 * 0.2 = -0.4),
    // mode 2 shares one slope, and mode 3 also caps at 6, so 7.5 becomes 6.
    for (const auto& [mode, layerSlopes, expected] : {std::tuple{0, slopes, Floats{7.5f, 0, 7.5f, 0, 7.5f, 0}},
                                                      {1, slopes, Floats{7.5f, -0.2f, 7.5f, -0.4f, 7.5f, -0.6f}},
                                                      {2, oneSlope, Floats{7.5f, -0.2f, 7.5f, -0.2f, 7.5f, -0.2f}},
                                                      {3, slopes, Floats{6, 0, 6, 0, 6, 0}}}) {
      Floats used = layerSlopes;
      ASSERT_EQ(relu(map, {AsVect(used), mode}, output), 0);
      EXPECT_EQ(output.values(), expected) << "mode " << mode;
    }
  }
  for (const auto reluVector : {qvReluVec_neon, qvReluVec_c}) {
    const TestMap vector(1, 1, 5, Floats(5, -10), 1);
    // In the vector form each element has its own slope, and the fifth falls outside the group of
    // four.
    Floats perElement{0.1f, 0.2f, 0.3f, 0.4f, 0.5f};
    ASSERT_EQ(reluVector(vector.vector(), {AsVect(perElement), 1}, vector.vector()), 0);
    EXPECT_EQ(vector.values(), (Floats{-1, -2, -3, -4, -5}));
  }
  for (const auto sigmoid : {qvSigmoidVec_neon, qvSigmoidVec_c}) {
    const TestMap vector(1, 1, 6, Floats(6, 0), 1);
    ASSERT_EQ(sigmoid(vector.vector(), vector.vector()), 0);
    // The plain twin is exact throughout; the fast one is 2^-19 low in its group of four and exact
    // in the tail.
    const float grouped = sigmoid == qvSigmoidVec_c ? 0.5f : 0.5f - 0x1p-19f;
    EXPECT_EQ(vector.values(), (Floats{grouped, grouped, grouped, grouped, 0.5f, 0.5f}));
  }
  for (const auto dropOut : {qvDropOut_neon, qvDropOut_c}) {
    const TestMap map(2, 1, 3, {1, 2, 3, 4, 5, 6});
    // A factor of 1 must leave the map unchanged, so the values expected below are halved just
    // once.
    ASSERT_EQ(dropOut(map, map, 1), 0);
    ASSERT_EQ(dropOut(map, map, 0.5f), 0);
    EXPECT_EQ(map.values(), (Floats{0.5f, 1, 1.5f, 2, 2.5f, 3}));
    EXPECT_EQ(map.plane(0)[3], 1e9f);  // the padding is left alone
  }
  for (const auto scale : {qvScale_neon, qvScale_c}) {
    const TestMap ones(3, 1, 2, Floats(6, 1));
    ASSERT_EQ(scale(ones, {1, AsVect(factors), AsVect(offsets)}, ones), 0);
    // Factor first, then offset: 1 * 2 + 1 = 3.
    EXPECT_EQ(ones.values(), (Floats{3, 3, 4, 4, 5, 5}));
    // With the flag at 0 the null offsets must not be read. The input is the previous result, so 3
    // * 2 = 6.
    ASSERT_EQ(scale(ones, {0, AsVect(factors), {3, nullptr}}, ones), 0);
    EXPECT_EQ(ones.values(), (Floats{6, 6, 12, 12, 20, 20}));
  }
  for (const auto pool : {qvGlobalPooling_neon, qvGlobalPooling_c}) {
    // A negative input also catches a maximum that starts from 0.
    const TestMap single(1, 1, 1, {-3}), output(1, 1, 1);
    ASSERT_EQ(pool(single, {.iIsGlobalPool = 1, .enPoolType = QVRT_POOL_MAX}, output), 0);
    EXPECT_EQ(output.values(), Floats{-3});  // not the padding's 1e9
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
    // 0.5 + 1 * 1 + 1 * 2 - 1 * 3 = 0.5.
    EXPECT_EQ(output.values()[0], 0.5f);
    // From 2^24 the two additions of 1 are both lost and the -1 is not, which leaves 2^24 - 1.
    // Adding the bias to the finished sum of 1 would give 2^24.
    EXPECT_EQ(large - output.values()[1], 1);
    ASSERT_EQ(fullyConnect(vector, {1, {1, 2, pairWeights.data()}, AsVect(pairBias)}, single), 0);
    EXPECT_EQ(large - single.values()[0], 1);
  }
}

TEST(ArithmeticLayers, SoftmaxCode770ActsDownTheColumns) {
  // Both entries of a column are equal, hence 0.5; along the rows the result would be 0 and 1. As
  // e^-1000 is 0 in float, the left column would be 0 / 0 if its maximum were not subtracted
  // first.
  const TestMap map(1, 2, 2, {-1000, 5, -1000, 5});
  ASSERT_EQ(qvSoftmax_neon(map, map, 770), 0);
  EXPECT_EQ(map.values(), Floats(4, 0.5f));
}

TEST(ArithmeticLayers, AnEvenLrnWindowReachesFurtherBack) {
  const TestMap channels(3, 1, 1, {1, 2, 3}), row(1, 1, 3, {1, 2, 3});
  // A window of 2 takes the channel before and none after: 3 / (1 + 2 / 2 * (4 + 9)) = 3 / 14. The
  // 4 comes from the original 2, although the output overwrites the input.
  ASSERT_EQ(qvLrn_neon(channels, {2, 2, 1, QVRT_LRN_ACROSS_CHANNELS}, channels), 0);
  // Within a channel the factor is divided by the window's area, so 4 / (2 * 2) equals the 2 / 2
  // above and the results must match.
  ASSERT_EQ(qvLrn_neon(row, {2, 4, 1, QVRT_LRN_WITHIN_CHANNEL}, row), 0);
  ExpectValuesNear(channels, {1 / 2.f, 2 / 6.f, 3 / 14.f}, 1e-7f);
  EXPECT_EQ(row.values(), channels.values());
}

TEST(ArithmeticLayers, OnlyAFlagOfOneSubtractsTheMeanOrScales) {
  const Floats mean{1, 2}, norm{2, 0.5f}, values{1, 2, 3, 4, 5, 6};
  const struct {
    int32_t hasMean, hasNorm;
    // The mean goes first: with both flags set, the 3 becomes (3 - 1) * 2 = 4. A flag of 2 counts
    // as off, so {2, 1} gives the same as {0, 1}.
    Floats expected;
  } cases[] = {{0, 0, values},
               {1, 0, {0, 1, 2, 2, 3, 4}},
               {0, 1, {2, 4, 6, 2, 2.5f, 3}},
               {1, 1, {0, 2, 4, 1, 1.5f, 2}},
               {2, 1, {2, 4, 6, 2, 2.5f, 3}},
               {1, 2, {0, 1, 2, 2, 3, 4}}};
  for (const auto& [hasMean, hasNorm, expected] : cases) {
    const TestMap map(2, 1, 3, values);
    ASSERT_EQ(qvSubMeanAndNorm_neon(map, {0, hasMean, hasNorm, mean.data(), norm.data()}), 0);
    EXPECT_EQ(map.values(), expected) << hasMean << hasNorm;
    EXPECT_EQ(map.plane(0)[3], 1e9f);  // the plane padding is left alone
    EXPECT_EQ(map.plane(1)[3], 1e9f);
  }
}

TEST(ArithmeticLayers, RefusalsWriteNothing) {
  const LogCapture quiet;
  const TestMap map(2, 3, 3), output(2, 1, 3);
  // Taken before any call, so the check at the end covers every refusal that was given this
  // output.
  const Floats before = output.values();
  Floats data(3 * 18);
  EXPECT_EQ(qvDropOut_neon(map, output, 2), 388);
  EXPECT_EQ(qvDropOutVec_neon(AsVect(data), output.vector(), 2), 388);
  EXPECT_EQ(qvFullyConnected_neon(map, {0, {3, 18, data.data()}}, output), 132);
  EXPECT_EQ(qvLrn_neon(map, {3, 1, 1, 0}, output), 322);
  // The shapes agree from here on, so the window size of 0 and then the unknown region code 2
  // cause the refusals.
  EXPECT_EQ(qvLrn_neon(output, {0, 1, 1, 0}, output), 322);
  EXPECT_EQ(qvLrn_neon(output, {3, 1, 1, 2}, output), 322);
  for (const int axis : {256, 513, 771, -1}) EXPECT_EQ(qvSoftmax_neon(output, output, axis), 356);
  // 768 is a valid code, as the twin test shows, so here the differing map sizes are what is
  // refused.
  EXPECT_EQ(qvSoftmax_neon(map, output, 768), 356);
  EXPECT_EQ(qvNormalize_neon(output, {0, 0, 0, 1, {1, data.data()}}, output), 820);
  EXPECT_EQ(qvResizeBilinear_neon(map, 1, output), 900);
  // The output holds two planes of 1x3. The first image is too wide and the second has one
  // channel; the third fits but has no data.
  EXPECT_EQ(qvInpImgProcess_neon({QVRT_PIXEL_R_G_B, 116, 2, 4, 1, data.data()}, output), 580);
  EXPECT_EQ(qvInpImgProcess_neon({QVRT_PIXEL_R_G_B, 1, 1, 3, 1, data.data()}, output), 580);
  EXPECT_EQ(qvInpImgProcess_neon({QVRT_PIXEL_R_G_B, 1, 2, 3, 1, nullptr}, output), 580);
  EXPECT_EQ(qvInpImgProcess_neon({QVRT_PIXEL_GRAY, 116, 1, 3, 1, data.data()}, output.channels(0, 1)), 580);
  EXPECT_EQ(qvSubMeanAndNorm_neon(output, {1, 1, 0, data.data()}), 868);
  EXPECT_EQ(output.values(), before);
}

}  // namespace
}  // namespace zeph::test
