/*
 * Pins the arithmetic that leads from a focus distance to a blur level and from a level to
 * kernels. The curve tests cover the first half, where each index gets a level, a focus weight and
 * a sharpness. The table tests cover the second, where a level becomes a kernel index and a Q14
 * fraction towards the next kernel. Index -2 means fully sharp, -1 starts the blend from the
 * source into kernel 0, and the last kernel is held for higher levels.
 */
#include "bokeh/levels/level_tables.h"

#include "bokeh/levels/level_curve.h"
#include "support/images.h"

namespace zeph::test {
namespace {

using Row = std::vector<uint8_t>;

// The view points into the vector's own storage, so the row must outlive it and must not be
// resized meanwhile.
View<uint8_t> ViewOf(Row& row) { return PackedView(row.data(), static_cast<int>(row.size()), 1); }

TEST(LevelTables, StepFromTheSourceToTheLastKernel) {
  // The step of 8 is (50 - 10) / 5, and the position is (level - 10) / 8 - 1. Level 14 gives -0.5,
  // which is index -1 with fraction 0.5 * 16384 = 8192. Level 49 gives 3.875, which is index 3 and
  // 14336.
  const KernelLevelTable table = Vozirev_BuildLevelTables({10, 50}, 5, true, 8);
  for (const auto& [level, index, fraction] :
       {std::array{9, -2, 14336}, {10, -1, 0}, {14, -1, 8192}, {18, 0, 0}, {49, 3, 14336}, {50, 4, 0}, {255, 4, 0}}) {
    EXPECT_EQ(table.index[level], index) << level;
    EXPECT_EQ(table.fraction[level], fraction) << level;
  }
  const MaskLevelTable masks = Vozirev_BuildMaskLevelTable({10, 50}, 5, 8);
  // Mask entries count whole steps from the start of the range and stop at 4: level 18 is one step
  // in, and level 50 would be five.
  EXPECT_EQ((std::array<int, 4>{masks[0], masks[18], masks[49], masks[50]}), (std::array{0, 1, 4, 4}));
}

TEST(LevelTables, TheSecondLayerTakesTheCarryOfTheFirst) {
  const TwoLayerLevelTable fine = Vozirev_BuildLevelTablesTP({10, 50}, 5, true, 8, 16);
  // Level 16 is 6/8 of a step into the first layer, which leaves index -1 there. That remainder is
  // added to 6/16 in the second layer: 1.125 - 1 is index 0 with fraction 0.125 * 16384 = 2048.
  EXPECT_EQ(fine.indexA[16], -1);
  EXPECT_EQ(fine.layerB.index[16], 0);  // 6/16 + 6/8
  EXPECT_EQ(fine.layerB.fraction[16], 2048);
  EXPECT_EQ(fine.layerB.index[9], -2);
  EXPECT_EQ(Vozirev_BuildLevelTablesTP({10, 50}, 5, false, 8, 16).layerB.index[9], -1);

  Row levels{9, 10, 14, 18, 50};
  Vozirev_LevelRampFromTables(nullptr, ViewOf(levels), ViewOf(levels), fine, 50);
  // The ramp fades out over the first layer's first step: 255 up to level 10, half of it at 14,
  // and 0 from 18, where kernel 0 is reached.
  EXPECT_EQ(levels, (Row{255, 255, 127, 0, 0}));
}

TEST(LevelTables, WithoutARangeEverythingIsSharp) {
  // Both ranges are empty, so step() has no width to divide. The tables must still come out as
  // sharp for each level, 255 included.
  for (const BlurLevelRange range : {BlurLevelRange{7, 7}, BlurLevelRange{0, 0}}) {
    const auto isSharp = [](int index) { return index == -2; };
    const TwoLayerLevelTable layers = Vozirev_BuildLevelTablesTP(range, 5, true, range.step(3), range.step(2));
    EXPECT_TRUE(std::ranges::all_of(Vozirev_BuildLevelTables(range, 5, true, range.step(5)).index, isSharp));
    EXPECT_TRUE(std::ranges::all_of(layers.indexA, isSharp) && std::ranges::all_of(layers.layerB.index, isSharp));
    EXPECT_EQ(Vozirev_BuildMaskLevelTable(range, 5, range.step(5)), MaskLevelTable{});
  }
}

TEST(LevelTables, RampsRoundInQ14) {
  struct Case {
    int low, span;
    Row levels, expected;
  };
  // With low 10 and span 4, level 11 keeps three quarters of 255, which is 191. A span of 0 turns
  // the ramp into a hard step after low. The long span of 200 ends on 3, not on 0, and stays
  // there.
  for (Case test : {Case{10, 4, {0, 10, 11, 12, 13, 14, 200}, {255, 255, 191, 127, 64, 0, 0}},
                    Case{10, 0, {10, 11}, {255, 0}}, Case{0, 200, {200, 255}, {3, 3}}}) {
    Vozirev_LevelRampPool(nullptr, ViewOf(test.levels), ViewOf(test.levels), test.low, test.span);
    EXPECT_EQ(test.levels, test.expected);
  }
}

TEST(LevelTables, BlockFlagsMarkUnevenGroups) {
  // Groups of four: 10 to 12 differ by 2 and count as even, 10 to 13 differ by 3 and get 255. The
  // last two levels do not fill a group, so their flag keeps its initial 7.
  Row levels{10, 11, 11, 12, 10, 10, 10, 13, 13, 13, 13, 10, 255, 255, 254, 255, 0, 99}, flags(5, 7);
  Vozirev_BuildBlockFlags(nullptr, ViewOf(levels), ViewOf(flags));
  EXPECT_EQ(flags, (Row{0, 255, 255, 0, 7}));
}

TEST(LevelCurve, WorkedExample) {
  // The far end sets the top level, 240 - 140 = 100. On the far side sharpness is 127 minus the
  // level, as in 127 - 14 = 113; on the near side it falls faster than the level rises, and level
  // 17 already gives 105.
  const FocusResponse response = Vozirev_BuildFocusResponse({112, 240}, 140, {});
  EXPECT_EQ(Row(response.curve.begin(), response.curve.begin() + 5), (Row{0, 0, 1, 1, 2}));
  EXPECT_EQ(response.range.top, 100);
  EXPECT_EQ(response.inFocusDistance, 12);
  EXPECT_EQ(response.range.inFocus, 8);
  // Index, level, focus weight and sharpness.
  for (const auto& [index, level, weight, sharpness] : {std::array{140, 1, 127, 126},
                                                        {160, 14, 81, 113},
                                                        {240, 100, 0, 27},
                                                        {130, 4, 104, 121},
                                                        {112, 17, 127, 105},
                                                        {0, 60, 127, 27}}) {
    EXPECT_EQ(response.level[index], level) << index;
    EXPECT_EQ(response.focusWeight[index], weight) << index;
    EXPECT_EQ(response.sharpness[index], sharpness) << index;
  }
}

TEST(LevelCurve, TheNearSideIsCompressed) {
  const BlurCurveTuning linear{.gamma = 1, .lowerGain = 16, .lowerCap = 10};
  const FocusResponse balanced = Vozirev_BuildFocusResponse({120, 240}, 200, linear);
  // Index 120 is 80 in front of the focus and index 240 is 40 behind it, yet both reach level 40.
  EXPECT_EQ(balanced.level[120], 40);
  EXPECT_EQ(balanced.level[240], 40);
  EXPECT_EQ(Vozirev_BuildFocusResponse({112, 240}, 240, linear).level[112], 44);
}

TEST(LevelCurve, GrowsAwayFromAnyFocus) {
  // Includes a zero and a huge negative scale, and the loop also takes focus indices outside the
  // range 100 to 230. The curve must stay monotone and within its top level for all of them.
  for (const float indicesPerDisparity : {0.0f, 1020.0f, -3e9f}) {
    for (int focus = 0; focus < 256; focus += 5) {
      const FocusResponse response = Vozirev_BuildFocusResponse(
          {100, 230}, focus, {.dofAmount = 0.5f, .indicesPerDisparity = indicesPerDisparity});
      EXPECT_EQ(response.level[focus], 1);
      EXPECT_TRUE(std::is_sorted(response.level.begin() + focus, response.level.end()));
      EXPECT_TRUE(std::is_sorted(response.level.begin(), response.level.begin() + focus + 1, std::greater()));
      EXPECT_LE(std::ranges::max(response.level), response.range.top);
      EXPECT_LE(response.range.inFocus, response.range.top);
    }
  }
}

}  // namespace
}  // namespace zeph::test
