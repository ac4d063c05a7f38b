/*
 * Compares the fast gathering of blurred luma and chroma with a slow reference that visits the
 * cells of a disc one by one. The fixture prepares the kernels, random weights with their sum
 * tables, and levels with block flags; the reference methods then restate the rule for a single
 * pixel. Luma leaves out cells beyond the border and truncates its mean, while chroma mirrors them
 * and rounds. Both take the shortcut for even steps of eight pixels into account, as it changes
 * which level a pixel uses.
 */
#include "bokeh/render/gather.h"

#include "base/border.h"
#include "bokeh/kernels/sum_tables.h"
#include "support/bokeh_render.h"
#include "support/plane_cases.h"

namespace zeph::test {
namespace {

/// Weights so large that the tables wrap many times, and levels that are nearly flat in some rows and wild in others.
class Gather : public testing::Test {
 protected:
  // The width is not a multiple of 8, so the last three columns never form a full step and
  // exercise the pixel-by-pixel remainder.
  static constexpr Size kSize{91, 38};
  static constexpr int kKernels = 6;

  void SetUp() override {
    ASSERT_EQ(Vozirev_BuildDiscKernels(ctx_, 2 * kKernels + 1), POK);
    // The weights have to be in place before the sum tables are built from them on the next line.
    cv::RNG(1).fill(AsCvMat(ctx_.spotWeights.view()), cv::RNG::UNIFORM, 1, 60000);
    ASSERT_EQ(Vozirev_BuildWeightedSums(ctx_, ctx_.work), POK);
    for (int y = 0; y < kSize.height; ++y) {
      const bool flat = y % 4 != 0;
      // In three of four rows the bounds are 2 or 3 apart. Groups of four that spread by 2 count
      // as even and those that spread by 3 do not, so both kinds of step occur.
      FillRandom(levels_.rows({y, y + 1}), y, flat ? 2 * y : 0, flat ? 2 * y + 2 + y % 2 : 80);
    }
    Vozirev_BuildBlockFlags(nullptr, levels_, flags_);
  }

  // A step is flat when its eight pixels fit into the row and both of its groups of four are
  // unflagged. For x = 13 these are flags 2 and 3; for x = 88 the step would end at 96, past the
  // width of 91.
  bool inFlatStep(int x, int y) const {
    return x / 8 * 8 + 8 <= kSize.width && flags_.at(x / 8 * 2, y) == 0 && flags_.at(x / 8 * 2 + 1, y) == 0;
  }
  // In a flat step the first pixel of each group of four stands for the group, so x = 14 uses the
  // level at 12.
  int levelAt(int x, int y) const { return levels_.at(inFlatStep(x, y) ? x / 4 * 4 : x, y); }

  template <typename Visit>
  static void forEachCell(const DiscKernel& kernel, int x, int y, const Visit& visit) {
    for (const Rect& rect : kernel.rectangles) {
      for (int dy = rect.top; dy < rect.bottom; ++dy) {
        for (int dx = rect.left; dx < rect.right; ++dx) visit(x + dx, y + dy);
      }
    }
  }

  int lumaMean(int kernel, int x, int y) const {
    if (kernel < 0) return ctx_.work.luma.at(x, y);
    // The sums are 64 bits wide and cannot wrap here, which makes them a fair measure for tables
    // that do.
    int64_t sum = 0, weights = 0;
    forEachCell(ctx_.fullSize.kernels[kernel], x, y, [&](int u, int v) {
      if (!ctx_.work.luma.contains(u, v)) return;
      sum += ctx_.spotWeights.at(u, v) * ctx_.work.luma.at(u, v);
      weights += ctx_.spotWeights.at(u, v);
    });
    return static_cast<int>(sum / weights);
  }

  int luma(int x, int y, bool interpolated) const {
    const int kernel = table_.index[levelAt(x, y)], fraction = table_.fraction[levelAt(x, y)];
    // There is nothing to blend for a fully sharp level or at the last kernel, which has no
    // successor.
    if (!interpolated || kernel < -1 || kernel >= kKernels - 1) return lumaMean(kernel, x, y);
    // Adding 8192, half of 16384, rounds the result. Means of 100 and 110 with fraction 4096 give
    // 102.5, which becomes 103.
    return (lumaMean(kernel, x, y) * (16384 - fraction) + lumaMean(kernel + 1, x, y) * fraction + 8192) >> 14;
  }

  const Owned<TaskPool> pool_ = TaskPool_CreateOwned(3);
  StageContext ctx_{kSize, pool_.get()};
  TestPlane<uint8_t> levels_{kSize.width, kSize.height}, flags_{kSize.width / 4, kSize.height};
  TestPlane<uint8_t> dst_{kSize.width, kSize.height};
  const KernelLevelTable table_ = Vozirev_BuildLevelTables({8, 80}, kKernels, true, 10.5f);
};

TEST_F(Gather, LumaIsTheWeightedMeanOverTheDisc) {
  Vozirev_GatherDiscUnmasked(ctx_, {levels_, flags_}, table_, ctx_.work.luma, dst_);
  EXPECT_TRUE(FollowsRule(dst_, [&](int x, int y) { return luma(x, y, true); }));
  // This variant receives only the indices, so the reference leaves out the fraction as well.
  Vozirev_GatherDiscStepped(ctx_, {levels_, flags_}, table_.index, ctx_.work.luma, dst_);
  EXPECT_TRUE(FollowsRule(dst_, [&](int x, int y) { return luma(x, y, false); }));
  EXPECT_TRUE(dst_.paddingIntact());
}

TEST_F(Gather, TheBlendMaskDecidesOnInterpolation) {
  const TestPlane<uint8_t> mask = RandomPlane(kSize.width, kSize.height, 5, 0, 1);
  Vozirev_GatherDisc(ctx_, {levels_, flags_}, table_, mask, ctx_.work.luma, dst_);
  EXPECT_TRUE(FollowsRule(dst_, [&](int x, int y) {
    if (!inFlatStep(x, y)) return luma(x, y, mask.at(x, y));
    // A flat step decides once per group of four, from the mask at the group's first and last
    // pixel. It does not blend between the source and kernel 0, hence the test for an index of at
    // least 0.
    return luma(x, y, table_.index[levelAt(x, y)] >= 0 && (mask.at(x & ~3, y) || mask.at(x | 3, y)));
  }));
}

TEST_F(Gather, ChromaIsTheRoundedMeanOverTheMirroredPlane) {
  const KernelIndexTable index = Vozirev_BuildLevelTables({8, 80}, ctx_.halfSize.count(), false, 18).index;
  const ConstView<Pixel2> src = ctx_.work.chroma;
  Vozirev_GatherDiscChroma(ctx_, {levels_, flags_}, index, src, ctx_.output.chroma);
  EXPECT_TRUE(FollowsRule(ctx_.output.chroma.as<uint8_t>(), [&](int byte, int y) -> int {
    // The plane is compared byte by byte, so even and odd bytes are the two channels. Levels have
    // twice the resolution of chroma and are read at (2x, 2y).
    const int x = byte / 2, channel = byte % 2, kernel = index[levelAt(2 * x, 2 * y)];
    if (kernel < 0) return src.at(x, y)[channel];
    int64_t sum = 0, weights = 0;
    forEachCell(ctx_.halfSize.kernels[kernel], x, y, [&](int u, int v) {
      u = Border_Reflect101(u, src.width);
      v = Border_Reflect101(v, src.height);
      // A chroma cell weighs the rounded mean of the four luma weights it covers. The position is
      // mirrored first, so the weight and the colour come from the same cell.
      const int weight = (static_cast<int>(cv::sum(AsCvMat(ctx_.spotWeights.view())({2 * u, 2 * v, 2, 2}))[0]) + 2) / 4;
      sum += weight * src.at(u, v)[channel];
      weights += weight;
    });
    return static_cast<int>((sum + weights / 2) / weights);
  }));
}

}  // namespace
}  // namespace zeph::test
