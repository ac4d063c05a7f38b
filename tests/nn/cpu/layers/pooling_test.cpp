/*
 * Checks the fast pooling kernels against the generic loop and against results worked out by hand,
 * including padding, rounding and unpooling. Square() builds the layer for square windows; refused
 * layers all share one output, which must keep its first contents.
 */
#include "nn/cpu/layers/pooling.h"
#include "nn/cpu/layers/unpooling.h"
#include "support/platform_hooks.h"
#include "test_map.h"

namespace zeph::test {
namespace {

QvrtPoolingLayer Square(int size, int stride, QvrtPoolType type, int framework = 170, QvrtPad pad = {}) {
  return {stride, stride, size, size, 0, pad, type, framework};
}

TEST(PoolingKernels, FastShapesAgreeWithTheGenericLoop) {
  const TestMap input(2, 13, 39);
  for (const QvrtPoolType type : {QVRT_POOL_MAX, QVRT_POOL_AVERAGE}) {
    for (const auto& [width, height, stride] : {std::array{2, 2, 2}, {3, 3, 2}, {3, 3, 1}, {4, 5, 4}, {5, 5, 1}}) {
      const QvrtPoolingLayer layer{stride, stride, width, height, 0, {}, type, 187};
      // This is the size divided by the stride, rounded up: at stride 4, 13 rows give 4 and 39
      // columns give 10, whatever the window.
      const TestMap fast(2, (12 + stride) / stride, (38 + stride) / stride), plain(2, fast.iImgHgt, fast.iImgWth);
      ASSERT_EQ(qvPooling_neon(input, layer, fast), 0);
      ASSERT_EQ(qvPooling_c(input, layer, plain), 0);
      // Nine values within -2..2 sum to at most 18, so a factor of 0.11111 for 1/9 is off by about
      // 2e-5 at worst.
      ExpectValuesNear(fast, plain.values(), 3e-5f);
    }
  }
}

TEST(PoolingKernels, AveragesCountPadsAndUseRoundedNinths) {
  const TestMap input(1, 1, 6, Floats(6, 1)), output(1, 1, 6);
  ASSERT_EQ(qvPooling_neon(input, Square(3, 1, QVRT_POOL_AVERAGE, 170, {1, 1, 1, 1, 0, 1}), output), 0);
  const float ninth = 0.111111f;
  // Pads count in the divisor, so an edge window with two ones gives 2/9. The first four results
  // use the factor 0.111111 and the last two 0.11111, and the comparison is exact.
  EXPECT_EQ(output.values(), (Floats{2 * ninth, 3 * ninth, 3 * ninth, 3 * ninth, 0.33333f, 0.22222f}));
}

TEST(PoolingKernels, ExplicitPadsAreIgnoredWhenTheWindowsFit) {
  const TestMap input(1, 3, 3, {1, 2, 3, 4, 5, 6, 7, 8, 9}), output(1, 1, 1);
  ASSERT_EQ(qvPooling_neon(input, Square(3, 2, QVRT_POOL_MAX, 17, {1, 0, 1, 0, 0, 1}), output), 0);
  // A window shifted by the pads would miss the 9 in the corner.
  EXPECT_EQ(output.values(), Floats{9});
}

TEST(PoolingKernels, RefusalsWriteNothing) {
  const LogCapture quiet;
  const TestMap input(1, 7, 7), output(1, 4, 4);
  const Floats before = output.values();
  const std::pair<QvrtPoolingLayer, QvrtStatus> cases[] = {
      {Square(2, 0, QVRT_POOL_MAX), 36},
      {Square(1, 2, QVRT_POOL_MAX), 36},
      {Square(2, 2, QVRT_POOL_MAX, 17), 36},
      {Square(2, 3, QVRT_POOL_MAX, 187), 36},
      {Square(2, 2, QVRT_POOL_MAX, 0), 36},
      {Square(2, 2, QvrtPoolType{2}), 36},
      {Square(2, 2, QVRT_POOL_MAX, 170, {.iPadFlag = 1}), 36},
      {Square(3, 2, QVRT_POOL_MAX, 170, {1, 1, 1, 1, 2, 1}), 292},
      {Square(INT32_MAX, 2, QVRT_POOL_MAX, 187), 290},
  };
  for (const auto& [layer, status] : cases) EXPECT_EQ(qvPooling_neon(input, layer, output), status);
  EXPECT_EQ(qvGlobalPooling_neon(input, Square(1, 1, QvrtPoolType{2}), output), 36);
  EXPECT_EQ(output.values(), before);
}

TEST(PoolingKernels, UnpoolingTakesTheFirstMaximumAndSkipsWindowsBeyondTheMap) {
  const TestMap reference(1, 2, 4, {1, 5, 0, 0, 5, 2, 0, 3}), pooled(1, 2, 3, {10, 20, 30, 40, 50, 60}),
      output(1, 2, 4);
  ASSERT_EQ(qvUnpooling_c(pooled, reference, Square(2, 2, QVRT_POOL_MAX), output), 0);
  // The first window holds 1, 5, 5, 2 and puts 10 at the earlier 5; the second puts 20 at the 3.
  // The windows for 30 to 60 start outside the map.
  EXPECT_EQ(output.values(), (Floats{0, 10, 0, 0, 0, 0, 0, 20}));
}

}  // namespace
}  // namespace zeph::test
