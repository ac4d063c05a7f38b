/*
 * Runs small one-layer nets and compares them with a reference implementation. ConvGraph wires one
 * randomly filled convolution between an input and an output, and TestNet or
 * ExpectNetMatchesReference builds and runs it. The later tests make an allocation fail or edit
 * the layer record before the build, to reach the fallback and the refusals.
 */
#include "nn/cpu/conv/convolution.h"

#include <tuple>

#include "nn/cpu/border_copy.h"
#include "nn/cpu/test_net.h"

namespace zeph::test {
namespace {

using namespace model;

Graph ConvGraph(const Shape& input, const Conv& conv, bool withBias = true) {
  Graph graph;
  graph.output("out", AddRandomFilter(graph, conv, graph.input("in", input), withBias));
  return graph;
}

TEST(Convolution, EveryKernelAndPathMatchesTheReferenceAtEveryStripWidth) {
  // clang-format off
  const std::tuple<Extent, Extent, Extent> geometries[] = {  // kernel, stride, dilation
      // The table of square kernels:
      {1, 1, 1}, {1, 2, 1}, {2, 1, 1}, {3, 1, 1}, {3, 1, 2}, {3, 1, 4}, {3, 1, 8},
      {3, 2, 1}, {4, 4, 1}, {5, 1, 1}, {5, 2, 1}, {7, 1, 1}, {7, 2, 1},
      // One row or one column:
      {{1, 7}, 1, 1}, {{1, 5}, 1, 1}, {{1, 3}, 1, 1}, {{7, 1}, 1, 1}, {{5, 1}, 1, 1}, {{3, 1}, 1, 1},
      // The column matrix:
      {3, 3, 1}, {6, 2, 1}, {{2, 3}, 1, 1}, {{1, 3}, 1, 2}, {3, {1, 2}, 1}, {3, 1, 9}, {3, 1, {1, 2}},
  };
  // clang-format on
  for (const auto& [kernel, stride, dilation] : geometries) {
    for (const int width : {1, 3, 6, 8, 19}) {
      SCOPED_TRACE(testing::Message() << kernel.y << 'x' << kernel.x << " stride " << stride.x << " dilation "
                                      << dilation.x << " width " << width);
      // Without padding the last window ends on the input's last value.
      const Shape input = {3, 2 * stride.y + (kernel.y - 1) * dilation.y + 1,
                           (width - 1) * stride.x + (kernel.x - 1) * dilation.x + 1};
      // The input size inverts the output size rule: kernel 3, stride 2 and width 8 need 14 + 2 +
      // 1 = 17 columns.
      Conv conv = {.outChannels = 6, .kernel = kernel, .stride = stride, .dilation = dilation};
      // Odd widths are padded unevenly, width 3 by repeating the edge and the others with the
      // value 2. Width 6 is the case without a bias.
      if (width % 2 == 1) conv.pad = {2, 0, width == 1 ? 0 : 1, 0, /*replicate=*/width == 3, /*value=*/2};
      ExpectNetMatchesReference(ConvGraph(input, conv, width != 6));
    }
  }
}

TEST(Convolution, GroupsUseTheirOwnChannels) {
  // Six input channels split into one input per output, one input for two outputs, and three
  // inputs for five outputs.
  for (const auto& [outputs, groups] : {std::pair{6, 6}, {12, 6}, {10, 2}}) {
    for (const int stride : {1, 2, 3}) {
      const Conv conv = {
          .outChannels = outputs, .kernel = 3, .stride = stride, .groups = groups, .pad = Padding::All(1)};
      ExpectNetMatchesReference(ConvGraph({6, 7, 17}, conv));
    }
  }
}

TEST(Convolution, TakesTheDirectPathWithoutMemoryForTheColumns) {
  TestNet net(ConvGraph({3, 9, 11}, {.outChannels = 2, .kernel = 3, .stride = {3, 2}, .pad = Padding::All(1)}));
  ASSERT_EQ(net.build(), 0);
  // Armed after the build, so that the first allocation of the run is the one that fails.
  PMem_FailAfter(0);
  EXPECT_EQ(net.run(), 0);
  // Proves that the run did ask for memory; otherwise success would say nothing about the
  // fallback.
  EXPECT_FALSE(PMem_IsFailurePending());
  net.expectReferenceOutputs();
}

TEST(Convolution, RefusesWhatItCannotCompute) {
  constexpr int kPadType = 12, kPadFlag = 13;
  const LogCapture quiet;
  // One kernel from each group of the geometry table above: square, one row, and column matrix.
  for (const Extent kernel : {Extent(3), Extent(1, 3), Extent(2, 3)}) {
    const Graph graph = ConvGraph({2, 5, 5}, {.kernel = kernel, .pad = Padding::All(1)});
    for (const float unknownPadType : {2.0f, -1.0f}) {
      TestNet net(graph);
      net.record(QVRT_LAYER_CONV)[kPadType] = unknownPadType;
      EXPECT_EQ(net.buildAndRun(), QVRT_ERR_BORDER_PARAM) << unknownPadType;
    }
    TestNet unappliedPads(graph);
    // The record still holds pads of 1 but says they were not applied, and this is refused for
    // each kernel shape.
    unappliedPads.record(QVRT_LAYER_CONV)[kPadFlag] = 0;
    EXPECT_EQ(unappliedPads.buildAndRun(), QVRT_ERR_CONV_PARAM);
  }
  // At dilation 2 the kernel spans 3 and would fit the input, yet this pairing is refused.
  EXPECT_EQ(TestNet(ConvGraph({1, 5, 5}, {.kernel = 2, .dilation = 2})).buildAndRun(), QVRT_ERR_CONV_PARAM);

  // With the pads left out the size rule still gives one output, although the kernel no longer fits.
  TestNet tooSmall(ConvGraph({1, 2, 2}, {.kernel = 3, .stride = 2, .pad = Padding::All(1)}));
  // Without pads the rule gives (2 - 3) / 2 + 1 = 1, because integer division turns -1 / 2 into 0.
  tooSmall.record(QVRT_LAYER_CONV)[kPadFlag] = 0;
  EXPECT_EQ(tooSmall.buildAndRun(), QVRT_ERR_CONV_PARAM);
}

}  // namespace
}  // namespace zeph::test
