/*
 * Runs the region pooling, prior box and proposal kernels on maps small enough to work out by hand
 * and compares whole outputs. Each test then passes sizes that do not fit and expects the error
 * code of that kernel.
 */
#include "nn/cpu/layers/prior_box.h"
#include "nn/cpu/layers/proposal.h"
#include "nn/cpu/layers/roi_pooling.h"
#include "support/platform_hooks.h"
#include "test_map.h"

namespace zeph::test {
namespace {

TEST(BoxLayers, RoiPoolingKeepsTheLastRegionAndSurvivesWildOnes) {
  const TestMap map(1, 1, 8, {0, 1, 2, 3, 4, 5, 6, 7}), output(1, 1, 2);
  ASSERT_EQ(qvRoiPooling(map, TestMap(1, 2, 4, {9, 0, 15, 0, 0, 0, 7, 0}), {0, 0.5f}, output), 0);
  // The last region, 0..7, halves to 0..3.5 and rounds to cells 0..4. The two bins cover cells
  // 0..2 and 2..4, hence the maxima 2 and 4.
  EXPECT_EQ(output.values(), (Floats{2, 4}));
  ASSERT_EQ(qvRoiPooling(map, TestMap(1, 1, 4, {-1e30f, NAN, INFINITY, 0}), {1, 1}, output), 0);
  EXPECT_EQ(output.values(), (Floats{0, 3.5f}));
  EXPECT_EQ(qvRoiPooling(map, TestMap(1, 1, 3), {0, 1}, output), 20);
}

TEST(BoxLayers, PriorBoxesComeInOrderAndMustFillTheOutput) {
  Floats minSizes{100}, ratios{2};
  QvrtPriorBoxLayer layer{{{1, 2, 3, 4}, 1, 1, -123, -123, -123, -123, 0.5f}, AsVect(minSizes), {}, AsVect(ratios)};
  const TestMap cell(1, 1, 1), output(1, 2, 12);
  const QvrtImg image{3, 0, 3, 200, 400};
  ASSERT_EQ(qvPriorBox(cell, image, layer, output), 0);
  // Size 100 is 0.25 of the width 400 and 0.5 of the height 200. Ratio 2 gives 141.4 x 70.7, then
  // its inverse. The second row repeats the four variances for each box.
  ExpectValuesNear(
      output, {0.375f, 0.25f, 0.625f, 0.75f, 0.3232f, 0.3232f, 0.6768f, 0.6768f, 0.4116f, 0.1464f, 0.5884f, 0.8536f,
               1,      2,     3,      4,     1,       2,       3,       4,       1,       2,       3,       4},
      1e-4f);
  EXPECT_EQ(qvPriorBox(cell, image, layer, TestMap(1, 1, 12)), 787);
  EXPECT_EQ(qvPriorBox(TestMap(1, 1, 2), image, layer, output), 787);
  Floats maxSizes{150, 160};
  layer.stMaxSizesVec = AsVect(maxSizes);
  // Five boxes would fill these 20 values exactly, so the refusal comes from two maximum sizes
  // against one minimum.
  EXPECT_EQ(qvPriorBox(cell, image, layer, TestMap(1, 2, 20)), 787);
}

TEST(BoxLayers, PlantedProposalsAreRecovered) {
  // The anchor is 184 x 96 about (8, 8). Cell 1 is moved onto cell 2, which beats it; cell 3 shrinks too far.
  Floats ratios{0.5f}, scales{8};
  QvrtProposalLayer layer{92, 16, 0, 4, 16, 0.7f, AsVect(ratios), AsVect(scales)};
  const TestMap scores(2, 1, 4, {9, 9, 9, 9, 0.5f, 0.6f, 0.7f, 0.8f});
  const TestMap deltas(4, 1, 4, {0, 0.5f, 0, 0, 0, 0, 0, 0, 0, 0, 0, -4, 0, 0, 0, 0});
  const TestMap info(1, 1, 3, {50, 1000, 1}), planned(1, 4, 4, Floats(16, -1));
  // This copies the header but shares the pixels, so the kernel can lower the height while planned
  // still shows all four rows.
  QvrtImg output = planned;
  ASSERT_EQ(qvProposal_c(scores, deltas, info, layer, output), 0);
  EXPECT_EQ(output.iImgHgt, 2);
  // Stride 92 centres cell 2 at 8 + 2 * 92 = 192, giving 100..284; its y range -40..56 is clipped
  // to 0..49.
  EXPECT_EQ(planned.values(), (Floats{100, 0, 284, 49, 0, 0, 100, 49, -1, -1, -1, -1, -1, -1, -1, -1}));

  output = planned;
  EXPECT_EQ(qvProposal_c(scores, TestMap(4, 1, 3), info, layer, output), 884);
  EXPECT_EQ(qvProposal_c(scores, deltas, TestMap(1, 1, 2), layer, output), 884);
  for (const int wanted : {-1, 5}) {
    layer.iPostNmsTopN = wanted;
    EXPECT_EQ(qvProposal_c(scores, deltas, info, layer, output), 884);
  }
}

}  // namespace
}  // namespace zeph::test
