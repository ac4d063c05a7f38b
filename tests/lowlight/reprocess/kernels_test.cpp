/*
 * Holds the pyramid, patch denoise and guided filter kernels to reference formulas written one
 * pixel at a time. The plane tests run over a set of sizes, with and without vector-friendly
 * widths mattering to the expected result, since the references use the same integer rounding
 * throughout. The last two tests check a ranking on hand-made values and the argument checks and
 * call order of the guided filter handle.
 */
#include <cmath>

#include "base/border.h"
#include "lowlight/reprocess/coarse_guided_filter.h"
#include "lowlight/reprocess/guided_filter.h"
#include "lowlight/reprocess/patch_denoise.h"
#include "lowlight/reprocess/pyramid_planes.h"
#include "support/plane_cases.h"

namespace zeph::test {
namespace {

template <typename T>
T Replicated(View<T> plane, int x, int y) {
  // Coordinates outside the plane take the nearest edge sample.
  return plane.at(Border_Replicate(x, plane.width), Border_Replicate(y, plane.height));
}

TEST(PyramidPlanes, ReduceAndExpandFollowTheirKernels) {
  ForEachPlaneCase([](TaskPool* pool, View<uint8_t> src, View<uint8_t> dst) {
    const TestPlane<uint8_t> half((src.width + 1) / 2, (src.height + 1) / 2, 1);
    ASSERT_EQ(LowLight_PlaneReduce2x(nullptr, pool, src, half), POK);
    EXPECT_TRUE(FollowsRule(half, [&](int x, int y) {
      // Listing offset 0 twice gives the weights 1, 2, 1 in each direction. They add up to 16, so
      // the starting 8 rounds the shift by 4 to nearest.
      int sum = 8;
      for (const int dy : {-1, 0, 0, 1}) {
        for (const int dx : {-1, 0, 0, 1}) sum += Replicated(src, 2 * x + dx, 2 * y + dy);
      }
      return sum >> 4;
    }));

    const TestPlane<Pixel2> pairs(src.width, src.height);
    const TestPlane<uint8_t> first(half.width, half.height), second(half.width, half.height, 2);
    // The first channel is a constant 255 and the second the plane reduced above, so any mixing of
    // the two channels shows up in one of the results.
    cv::merge(std::vector<cv::Mat>{cv::Mat(src.height, src.width, CV_8U, 255), AsCvMat(src)}, AsCvMat(pairs));
    ASSERT_EQ(LowLight_ChromaReduce2xSplit(nullptr, pool, pairs, first, second), POK);
    EXPECT_TRUE(FollowsRule(first, [](int, int) { return 255; }));
    EXPECT_TRUE(AreNear(AsCvMat(second), AsCvMat(half)));

    LowLight_PlaneExpand2x(pool, half, dst);
    EXPECT_TRUE(FollowsRule(dst, [&](int x, int y) {
      // Even positions read the same sample twice and keep it; odd ones take the rounded mean of
      // two. Rounding across and then down is part of the result. For a width of 4, x = 3 asks for
      // column 2 of a half plane with 2 columns, hence the replication.
      const auto across = [&](int row) {
        return (Replicated(half, x / 2, row) + Replicated(half, (x + 1) / 2, row) + 1) / 2;
      };
      return (across(y / 2) + across((y + 1) / 2) + 1) / 2;
    }));
  });
}

int PatchMean(View<uint8_t> src, int x, int y, float spread) {
  // Blocks are 4 by 4 and start at 1, 5, 9 and so on. For x = 0 the integer division also yields
  // 1, which is why `inBlock` tests x and y separately.
  const int left = (x - 1) / 4 * 4 + 1, top = (y - 1) / 4 * 4 + 1;
  // A block ends at left + 3 and its neighbour reaches one further, so left + 4 must still be a
  // valid column; the same holds for rows.
  const bool inBlock = x > 0 && y > 0 && left <= src.width - 5 && top <= src.height - 5;
  int sum = 256 * src.at(x, y), total = 256;
  for (int dy = -1; dy <= 1; ++dy) {
    for (int dx = -1; dx <= 1; ++dx) {
      if ((dx == 0 && dy == 0) || !src.contains(x + dx, y + dy)) continue;
      const auto capped = [&](int px, int py) {
        return std::min(std::abs(src.at(px, py) - src.at(px + dx, py + dy)), 49);
      };
      // Outside the blocks a single difference stands in for the patch, counted nine times. A
      // neighbour 10 levels away gives a distance of 90, and with a spread of 8960 a weight of 103
      // / 2 = 51.
      int distance = inBlock ? 0 : 9 * capped(x, y);
      for (int i = 0; inBlock && i < 16; ++i) distance += capped(left + i % 4, top + i / 4);
      const int weight =
          distance == 0 ? 128 : static_cast<int>(255 * std::exp(-distance * distance / spread) + 0.5f) / 2;
      sum += weight * src.at(x + dx, y + dy);
      total += weight;
    }
  }
  // Multiplies by a truncated reciprocal in 20 bits instead of dividing, which can differ from an
  // exact division by a rounding step.
  return (sum * ((1 << 20) / total) + (1 << 19)) >> 20;
}

TEST(PatchDenoise, WeighsBlocksInsideAndSingleSamplesAtTheEdges) {
  const auto check = [](TaskPool* pool, View<uint8_t> src, View<uint8_t> dst) {
    FillRandom(src, 1, 100, 115);
    // Noise from 100 to 115 stays below the cap of 49, while the edge of this bright corner goes
    // beyond it.
    View_Fill(src.crop({0, 0, src.width / 3, src.height / 2}), 250);
    LowLight_PatchDenoise(pool, src, dst, LowLight_BuildPatchWeights(17.5f));
    EXPECT_TRUE(FollowsRule(dst, [&](int x, int y) { return PatchMean(src, x, y, 512 * 17.5f); }));
  };
  ForEachPlaneCase(check);
  check(nullptr, TestPlane<uint8_t>(302, 6), TestPlane<uint8_t>(302, 6, 1));
}

TEST(CoarseGuidedFilter, BoxMeanTruncatesSignedValuesWithReplicatedBorders) {
  ForEachPlaneCase([](TaskPool* pool, View<uint8_t> bytes, View<uint8_t>) {
    const TestPlane<int32_t> src(bytes.width, bytes.height), dst(bytes.width, bytes.height, 1);
    // Bytes become values from -500000 to 545245, so both signs occur. Even 25 of the largest add
    // up to less than 2^24, which a float holds exactly.
    AsCvMat(bytes).convertTo(AsCvMat(src), CV_32S, 4099, -500000);
    ASSERT_EQ(LowLight_BoxMeanI32(nullptr, pool, src, dst, 2), POK);
    EXPECT_TRUE(FollowsRule(dst, [&](int x, int y) {
      int sum = 0;
      for (int i = 0; i < 25; ++i) sum += Replicated(src, x + i % 5 - 2, y + i / 5 - 2);
      return static_cast<int>(1 / 25.0f * sum);
    }));
  });
}

TEST(CoarseGuidedFilter, NoiseIsTheFifteenthPercentileOfTheMagnitudes) {
  std::vector<int32_t> values(100);
  // The magnitudes fall from 980 to 0 in steps of 10 with alternating signs, so both the sign and
  // the order have to be dealt with. The expected 152 lies between the entries 150 and 160.
  for (int i = 0; i < 100; ++i) values[i] = (99 - i) * (i % 2 ? 10 : -10);
  // The magnitude of this value does not fit into 32 bits, so it has to be widened before the sign
  // is dropped.
  values[0] = INT32_MIN;
  int64_t noise = 0;
  ASSERT_EQ(LowLight_NoiseFromCovariance(nullptr, values, noise), POK);
  EXPECT_EQ(noise, 152);
}

TEST(VlmGuidedFilter, SnapsChromaNearNeutralAndChecksItsArguments) {
  VlmGuidedFilterHandle* filter = nullptr;
  EXPECT_EQ(VlmGuidedFilter_Init(&filter, 3), PERR_INVALID_ARG);
  ASSERT_EQ(VlmGuidedFilter_Init(&filter, GUIDED_FILTER_FAST), POK);
  TestImage guide(PIXEL_BGR24, 21, 18), src(PIXEL_GRAY, 21, 18), dst(PIXEL_GRAY, 21, 18), small(PIXEL_GRAY, 20, 18);
  guide.fillRandom(1);
  EXPECT_EQ(VlmGuidedFilter_Filter(nullptr, filter, &src, &dst), PERR_INVALID_ARG) << "no guide yet";
  // The guide has 18 rows, so a subsampling of 19 is larger than the image.
  for (const VlmGuidedFilterParam& bad :
       {VlmGuidedFilterParam{.radius = 0}, {.eps = 0}, {.subsample = 0}, {.subsample = 19}}) {
    EXPECT_EQ(VlmGuidedFilter_Create(nullptr, filter, &guide, &bad, 1), PERR_INVALID_ARG);
  }
  const VlmGuidedFilterParam param;
  EXPECT_EQ(VlmGuidedFilter_Create(nullptr, filter, &guide, &param, 2), PERR_INVALID_ARG);
  ASSERT_EQ(VlmGuidedFilter_Create(nullptr, filter, &guide, &param, 1), POK);
  EXPECT_EQ(VlmGuidedFilter_Filter(nullptr, filter, &small, &small), PERR_INVALID_ARG);
  EXPECT_EQ(VlmGuidedFilter_Filter(nullptr, filter, &guide, &guide), PERR_INVALID_ARG);

  // A flat source should come out at its own level, which leaves only the snapping visible: 129
  // turns into 127, while 128 and 130 stay.
  for (const std::pair<int, int>& levels : {std::pair{127, 127}, {128, 128}, {129, 127}, {130, 130}, {255, 255}}) {
    View_Fill(src.plane(0), levels.first);
    ASSERT_EQ(VlmGuidedFilter_Filter(nullptr, filter, &src, &dst), POK);
    EXPECT_TRUE(FollowsRule(dst.plane(0), [&](int, int) { return levels.second; }));
  }
  EXPECT_EQ(VlmGuidedFilter_Uninit(&filter), POK);
  // The handle is already released here, and a second release must still succeed.
  EXPECT_EQ(VlmGuidedFilter_Uninit(&filter), POK);
}

}  // namespace
}  // namespace zeph::test
