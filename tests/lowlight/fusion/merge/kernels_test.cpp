/*
 * Checks the integer kernels of the merge stage against formulas worked out one sample at a time.
 * Sampler turns a plane into a reader with border rules, a formula combines its samples, and
 * Follows evaluates that formula for each byte of the kernel's output. The warp is compared with
 * OpenCV instead, and border smoothing by its effect on noise. Shifts and truncations are part of
 * what is checked, so a formula must round where its kernel does.
 */
#include <opencv2/imgproc.hpp>

#include "base/border.h"
#include "lowlight/fusion/box_filter.h"
#include "lowlight/fusion/merge/border_smoothing.h"
#include "lowlight/fusion/merge/chroma_median.h"
#include "lowlight/fusion/merge/placement.h"
#include "lowlight/fusion/merge/pyramid.h"
#include "lowlight/fusion/merge/warp.h"
#include "support/burst.h"

namespace zeph::test {
namespace {

constexpr int kWidth = 152, kHeight = 12;

std::vector<uint16_t> RowBuffer(int width = kWidth) { return std::vector<uint16_t>(Merge_RowBufferLength(width)); }

/// Compares every byte with formula(pixel column, row, channel).
template <typename Formula>
testing::AssertionResult Follows(View<uint8_t> plane, int channels, const Formula& formula) {
  cv::Mat_<uint8_t> expected(plane.height, plane.width);
  for (int y = 0; y < plane.height; ++y) {
    for (int x = 0; x < plane.width; ++x) expected(y, x) = Clamp<int>(formula(x / channels, y, x % channels), 0, 255);
  }
  return AreNear(AsCvMat(plane), expected);
}

/// A reader of (pixel column, row, channel) with a border rule for each direction.
auto Sampler(ConstView<uint8_t> plane, int channels, int (*across)(int, int), int (*down)(int, int)) {
  return [=](int x, int y, int channel) -> int {
    // The border rule works on pixel columns, not bytes, so a UV sample past the edge keeps its
    // channel: 152 bytes are 76 columns.
    return plane.at(across(x, plane.width / channels) * channels + channel, down(y, plane.height));
  };
}

TEST(FusionBoxFilter, TruncatesAndIsSeamlessAcrossBands) {
  const auto src = RandomPlane(kWidth, 37, 1);
  const TestPlane<uint8_t> dst(kWidth, 37);
  const auto at = Sampler(src, 1, Border_Replicate, Border_Replicate);
  ASSERT_EQ(Fusion_BoxFilter(nullptr, TaskPool_CreateOwned(4).get(), src, dst, 3), POK);
  EXPECT_TRUE(Follows(dst, 1, [&](int x, int y, int) {
    int sum = 0;
    for (int tap = 0; tap < 49; ++tap) sum += at(x + tap % 7 - 3, y + tap / 7 - 3, 0);
    // The reciprocal is 85598, rounded down, so a flat area of 255 gives 12495 * 85598 >> 22 =
    // 254.
    return sum * ((1 << 22) / 49) >> 22;
  }));
}

TEST(FusionPyramid, ReductionsFollowTheirFormulas) {
  const auto src = RandomPlane(kWidth, kHeight, 2);
  const TestPlane<uint8_t> dst(kWidth / 2, kHeight / 2);
  for (const int channels : {1, 2}) {
    const auto at = Sampler(src, channels, Border_Wrap, Border_Wrap);
    // The weights add up to 1024, so two passes scale by 20 bits: 5 are taken off after the
    // vertical pass and 15 after the horizontal one. A flat 100 becomes 102400 >> 5 = 3200, then
    // 3276800 >> 15 = 100.
    const auto filter = [](const auto& tap) { return 350 * tap(-1) + 605 * tap(0) + 162 * tap(1) - 93 * tap(2); };
    Fusion_PyrDown4Tap(src, dst, channels, RowBuffer().data());
    EXPECT_TRUE(Follows(dst, channels, [&](int x, int y, int channel) {
      return filter([&](int i) { return filter([&](int j) { return at(2 * x + i, 2 * y + j, channel); }) >> 5; }) >> 15;
    }));
  }
  const auto at = Sampler(src, 2, Border_Reflect101, Border_Reflect101);
  Fusion_PyrDownBox3UV(src, dst, RowBuffer().data());
  EXPECT_TRUE(Follows(dst, 2, [&](int x, int y, int channel) {
    int sum = 0;
    for (int tap = 0; tap < 9; ++tap) sum += at(2 * x + tap % 3 - 1, 2 * y + tap / 3 - 1, channel);
    // Rounds to nearest with 3640 / 32768 in place of 1 / 9: a flat 255 gives 8370184 >> 15 = 255.
    return (sum * 3640 + 16384) >> 15;
  }));
}

TEST(FusionPyramid, TheChangeIsLimitedEnlargedAndAdded) {
  const Rect inner{0, 2, kWidth / 2 - 8, kHeight / 2};
  const auto fine = RandomPlane(kWidth, kHeight, 3), before = RandomPlane(kWidth / 2, kHeight / 2, 4);
  const auto after = RandomPlane(Rect_Width(inner), Rect_Height(inner), 5);
  TestPlane<uint8_t> change(before.width, before.height), out(kWidth, kHeight);
  View_Fill<uint8_t>(change, 128);
  // Stores the change with an offset of 128 and saturates it to a byte, so 250 - 50 = 200 is
  // limited to 127. Outside inner the 128 stands for no change.
  cv::addWeighted(AsCvMat(after), 1, AsCvMat(before.crop(inner)), -1, 128, AsCvMat(change.crop(inner)));
  // The weights add up to 512 at even and odd positions alike, so two passes scale by 18 bits: 5
  // go after the vertical pass and 13 at the end.
  const auto enlarge = [](int position, const auto& tap) {
    const int half = position / 2;
    return position % 2 ? 162 * tap(half) + 350 * tap(half + 1) : -93 * tap(half - 1) + 605 * tap(half);
  };
  for (const int channels : {1, 2}) {
    const auto at = Sampler(change, channels, Border_Wrap, Border_Wrap);
    Fusion_AddUpsampledDiff({before, after, inner}, fine, out, channels, RowBuffer().data());
    EXPECT_TRUE(Follows(out, channels, [&](int x, int y, int channel) {
      const auto column = [&](int i) { return enlarge(y, [&](int j) { return at(i, j, channel) - 128; }) >> 5; };
      return fine.at(x * channels + channel, y) + Clamp(enlarge(x, column) >> 13, -128, 127);
    }));
  }
}

TEST(FusionPyramid, ChromaMediansAreExact) {
  const auto src = RandomPlane(kWidth, kHeight, 6);
  const TestPlane<uint8_t> dst(kWidth, kHeight);
  for (const int arm : {1, 2}) {
    // Only the vertical rule differs: the larger cross repeats the edge row where the smaller one
    // mirrors.
    const auto at = Sampler(src, 2, Border_Reflect101, arm == 1 ? Border_Reflect101 : Border_Replicate);
    (arm == 1 ? Fusion_MedianCross3UV : Fusion_MedianCross5UV)(src, dst, RowBuffer().data());
    EXPECT_TRUE(Follows(dst, 2, [&](int x, int y, int c) {
      std::vector cross{at(x, y, c)};
      for (int d = 1; d <= arm; ++d) {
        cross.insert(cross.end(), {at(x - d, y, c), at(x + d, y, c), at(x, y - d, c), at(x, y + d, c)});
      }
      std::sort(cross.begin(), cross.end());
      // The cross has 4 * arm + 1 samples, so its median is the third of 5 or the fifth of 9.
      return cross[2 * arm];
    }));
  }
}

TEST(FusionWarp, InterpolatesLikeOpenCvExceptNearUnitScale) {
  const Burst burst = MakeBurst({.size = {160, 120}, .shifts = {{0, 0}}});
  const TestImage tile(PIXEL_NV21, 72, 52);
  const auto expectWarp = [&](const FusionHomography& model, cv::Matx23d expectedMap, int tolerance) {
    Fusion_WarpFrame(MergeImage_From(burst.clean), MergeImage_From(tile), model, {});
    const cv::Size area = tolerance ? cv::Size(72, 52) : cv::Size(64, 32);  // only whole blocks are copied
    for (const int plane : {0, 1}) {
      const auto mat = [&](const TestImage& image) { return AsCvMat(image.plane(plane)).reshape(plane + 1); };
      cv::Mat expected;
      cv::warpAffine(mat(burst.clean), expected, expectedMap, area / (plane + 1),
                     cv::INTER_LINEAR | cv::WARP_INVERSE_MAP);
      EXPECT_TRUE(AreNear(mat(tile)(cv::Rect({}, expected.size())), expected, tolerance)) << model[0] << " " << plane;
      // The chroma plane has half the resolution, so its offsets halve while the scales stay.
      expectedMap(0, 2) /= 2, expectedMap(1, 2) /= 2;
    }
  };
  expectWarp({1.2f, 0, 1.3f, 0, 0.9f, 20.6f, 0, 0, 1}, {1.2, 0, 1.3, 0, 0.9, 20.6}, 1);
  expectWarp({-2, 0, 150.5f, 0, 2, 8, 0, 0, 1}, {-2, 0, 150.5, 0, 2, 8}, 1);
  // A scale of 1.005 counts as 1, and the offsets 9.6 and 12.4 round to 10 and 12, so the pixels
  // are copied and must match exactly.
  expectWarp({1.005f, 0, 9.6f, 0, 1, 12.4f, 0, 0, 1}, {1, 0, 10, 0, 1, 12}, 0);
}

TEST(FusionPlacement, WhereAFrameEndsItShowsTheSmoothedReference) {
  const Burst burst = MakeBurst({.shifts = {{0, 0}, {-40, 0}}});
  const std::vector<PlaneImage> frames = burst.descriptors();
  std::vector<FusionMotion> motions(2);
  motions[1].global[2] = -40;
  const MergeTiling tiling({256, 256}, 1);
  const TestImage reference(PIXEL_NV21, 160, 160), other(PIXEL_NV21, 160, 160), spare(PIXEL_NV21, 160, 160);
  const std::array tiles{MergeImage_From(reference), MergeImage_From(other)};
  ASSERT_EQ(Fusion_PlaceTileFrames({frames, motions}, {}, tiling, tiling.tile(0).region, tiles, MergeImage_From(spare),
                                   RowBuffer(160).data()),
            POK);

  const auto own = Sampler(burst.frames[0].plane(0), 1, Border_Replicate, Border_Replicate);
  EXPECT_TRUE(Follows(reference.plane(0), 1, [&](int x, int y, int) { return own(x - 16, y - 16, 0); }));
  const TestPlane<uint8_t> smoothed(256, 256);
  ASSERT_EQ(Fusion_BoxFilterWhole(nullptr, burst.frames[0].plane(0), smoothed, 1), POK);
  EXPECT_TRUE(Follows(other.plane(0).crop({0, 16, 160, 150}), 1, [&](int x, int y, int) {
    // Tile column 16 is column 0 of the reference, and the shift of -40 puts the second frame's
    // first column at 16 + 40 = 56. The crop starts at tile row 16, so y is already a frame row.
    return x < 56 ? smoothed.at(std::max(x - 16, 0), y) : burst.frames[1].plane(0).at(x - 56, y);
  }));
}

TEST(FusionBorderSmoothing, TreatsOnlyWideBordersAndKeepsEdges) {
  const auto noisy = RandomPlane(40, 40, 7, 100, 106);
  View_Fill<uint8_t>(noisy.crop({0, 20, 40, 40}), 200);
  const TestPlane<uint8_t> luma(40, 40), spare(40, 40);
  View_Copy<uint8_t>(noisy, luma);
  const MergeTiling tiling({256, 256}, 2);
  Fusion_SmoothBorderRows(luma, 2, tiling, tiling.tile(1), {80, 20, 216, 100}, spare);

  // The band ends at row 19, right above the edge at row 20, so mixing across the edge would raise
  // the deviation instead of lowering it.
  const cv::Rect band(30, 2, 8, 18);
  cv::Scalar mean, before, after;
  cv::meanStdDev(AsCvMat(noisy)(band), mean, before);
  cv::meanStdDev(AsCvMat(luma)(band), mean, after);
  EXPECT_LT(after[0], 0.7 * before[0]);
  // With the band put back, the comparison shows whether anything outside it was changed.
  AsCvMat(noisy)(band).copyTo(AsCvMat(luma)(band));
  EXPECT_TRUE(AreNear(AsCvMat(luma), AsCvMat(noisy)));
}

}  // namespace
}  // namespace zeph::test
