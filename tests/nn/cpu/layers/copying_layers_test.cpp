/*
 * Checks the kernels that rearrange values. Slice and concat are run as a round trip and reshape
 * is compared in dense order, while the remaining calls pass shapes that contradict each other and
 * must return an error with the output map unchanged.
 */
#include "nn/cpu/layers/concat.h"
#include "nn/cpu/layers/flatten.h"
#include "nn/cpu/layers/permute.h"
#include "nn/cpu/layers/reshape.h"
#include "nn/cpu/layers/shuffle_channel.h"
#include "nn/cpu/layers/slice.h"
#include "nn/cpu/layers/upsample.h"
#include "support/platform_hooks.h"
#include "test_map.h"

namespace zeph::test {
namespace {

TEST(CopyingLayers, ConcatUndoesSliceAlongEveryAxis) {
  // The axis code is 256 * dimensions + index: 513 is index 1 of a matrix, so the width 5 splits
  // into 2 and 3.
  const struct {
    int axis;
    std::array<int, 3> whole, head, tail;
  } cases[] = {{256, {1, 1, 5}, {1, 1, 2}, {1, 1, 3}}, {512, {1, 3, 5}, {1, 1, 5}, {1, 2, 5}},
               {513, {1, 3, 5}, {1, 3, 2}, {1, 3, 3}}, {768, {3, 3, 5}, {1, 3, 5}, {2, 3, 5}},
               {769, {3, 3, 5}, {3, 1, 5}, {3, 2, 5}}, {770, {3, 3, 5}, {3, 3, 2}, {3, 3, 3}}};
  for (const auto& row : cases) {
    SCOPED_TRACE(row.axis);
    const auto make = [&](std::array<int, 3> size, Floats contents) {
      return TestMap(size[0], size[1], size[2], contents, row.axis / 256);
    };
    // The largest case needs 3 * 3 * 5 = 45 values; smaller maps use the front of this vector.
    const Floats zeros(45);
    const TestMap whole = make(row.whole, {}), head = make(row.head, zeros), tail = make(row.tail, zeros);
    const TestMap joined = make(row.whole, zeros);
    QvrtImg parts[] = {head, tail, tail};
    ASSERT_EQ(qvSlice(whole, row.axis, {2, parts}), 0);
    ASSERT_EQ(qvConcat({2, parts}, row.axis, joined), 0);
    EXPECT_EQ(joined.values(), whole.values());
    // The same mistake in both kernels could cancel out in the round trip, so the slice is also
    // checked by itself.
    EXPECT_EQ(tail.values().back(), whole.values().back());
    EXPECT_EQ(qvSlice(whole, row.axis, {3, parts}), 660);
    EXPECT_EQ(qvConcat({3, parts}, row.axis, joined), 644);
  }
}

TEST(CopyingLayers, ReshapeMovesBetweenTwoPaddedLayouts) {
  const TestMap input(3, 1, 5), output(5, 3, 1, Floats(15));
  ExpectAllocationFailuresReported([&] { return qvReshape_c(input, output); });
  // Output plane 1 takes values 3 and 4 of input plane 0, then value 0 of input plane 1, so the
  // gaps between planes must be skipped on both sides.
  EXPECT_EQ(output.values(), input.values());
}

TEST(CopyingLayers, DeclaredShapesAreNotTrusted) {
  const LogCapture quiet;
  const TestMap input(4, 2, 2), output(2, 4, 4), small(1, 2, 4);
  const Floats before = output.values();
  Floats one{1};
  QvrtImg unlike[] = {input, small};
  EXPECT_EQ(qvConcat({2, unlike}, 770, output), 644);
  EXPECT_EQ(qvPermute(input, 3, small), 772);
  EXPECT_EQ(qvPermute(input, 6, input), 772);
  EXPECT_EQ(qvFlatten(input, {0, 2}, small), 804);
  EXPECT_EQ(qvFlatten(input, {1, 1}, input), 804);
  EXPECT_EQ(qvReshape_c(input, small), 852);
  EXPECT_EQ(qvShuffleChannel_c(input, 2, output), 100);
  // 4 % -2 is 0, so a divisibility test alone would accept this group count.
  EXPECT_EQ(qvShuffleChannel_c(input, -2, input), 100);
  EXPECT_EQ(qvUpSampling2x2_neon(input, AsVect(one), output), 100);
  EXPECT_EQ(qvUpSampling4x4_neon(TestMap(4, 1, 1), AsVect(one), output), -1);
  EXPECT_EQ(output.values(), before);
}

}  // namespace
}  // namespace zeph::test
