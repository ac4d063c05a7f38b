/*
 * Compares the low light scalers and the D4 wavelet with slow models that compute one pixel at a
 * time. The parameterised tests run for each size of the fixture, on its pool, and hand their
 * model to ExpectPixels as a function of x and y. The models differ in how they treat edges, by
 * mirroring or by repeating, and in where they round, and both must match the fast code exactly.
 */
#include <opencv2/imgproc.hpp>

#include "base/border.h"
#include "lowlight/common/pyr_down.h"
#include "lowlight/common/resize_plane.h"
#include "lowlight/common/scale.h"
#include "lowlight/common/wavelet.h"
#include "support/images.h"
#include "support/platform_hooks.h"

namespace zeph::test {
namespace {

class LowLightScaling : public testing::TestWithParam<Size> {
 protected:
  const int width = GetParam().width, height = GetParam().height;
  const Owned<TaskPool> pool = TaskPool_CreateOwned(4);
};
// 4 by 4 is the smallest size with a quarter level, a single pixel. 7 by 5 and 131 by 75 leave a
// column and a row over when halved.
INSTANTIATE_TEST_SUITE_P(Sizes, LowLightScaling, testing::Values(Size{4, 4}, Size{7, 5}, Size{70, 38}, Size{131, 75}));

template <typename T, typename Expected>
void ExpectPixels(const TestPlane<T>& actual, const Expected& expected) {
  // ASSERT_EQ leaves this function at the first wrong pixel, so a fault gives one message and the
  // padding goes unchecked, but the calling test runs on.
  for (int y = 0; y < actual.height; ++y) {
    for (int x = 0; x < actual.width; ++x) ASSERT_EQ(actual.at(x, y), expected(x, y)) << "at " << x << ", " << y;
  }
  EXPECT_TRUE(actual.paddingIntact());
}

template <typename T>
T Mirrored(const View<T>& plane, int x, int y) {
  // The edge sample itself is not doubled: -1 reads 1, and the position just past the end reads
  // width - 2.
  return plane.at(Border_Reflect101(x, plane.width), Border_Reflect101(y, plane.height));
}

template <typename T>
T Repeated(const View<T>& plane, int x, int y) {
  return plane.at(Border_Replicate(x, plane.width), Border_Replicate(y, plane.height));
}

/// Vertical, then horizontal, with `finish` after each pass.
template <typename T, typename Finish>
int NaiveD4(const View<T>& src, int x, int y, std::array<int, 4> taps, Finish finish) {
  int sum = 0;
  for (int i = 0; i < 4; ++i) {
    int column = 0;
    // The window runs from 2x - 1 to 2x + 2, so pixel 0 reads -1, 0, 1 and 2, the first of them
    // mirrored to 1.
    for (int j = 0; j < 4; ++j) column += taps[j] * Mirrored(src, 2 * x - 1 + i, 2 * y - 1 + j);
    sum += taps[i] * finish(column);
  }
  return finish(sum);
}

int NaiveD4Enlarged(const View<int32_t>& src, int x, int y, int shift) {
  const auto phase = [](int position, auto sample) {
    const int i = position / 2;
    // Each position meets two of the four taps: 5 gives 857 * s(2) - 132 * s(3), and 4 gives 494 *
    // s(1) + 229 * s(2).
    return position % 2 ? 857 * sample(i) - 132 * sample(i + 1) : 494 * sample(i - 1) + 229 * sample(i);
  };
  const auto column = [&](int i) {
    // A row left over by an odd height repeats the last doubled one: with 5 rows, row 4 is
    // computed as row 3. Columns are treated alike below.
    return phase(std::min(y, 2 * src.height - 1), [&](int j) { return Mirrored(src, i, j); }) >> 10;
  };
  return phase(std::min(x, 2 * src.width - 1), column) >> shift;
}

TEST_P(LowLightScaling, BytePyramidMatchesNaiveFilter) {
  const auto src = RandomPlane(width, height, 1);
  const TestPlane<uint8_t> half(width / 2, height / 2), quarter(width / 4, height / 4);
  ASSERT_EQ(LowLight_BuildD4Pyramid(nullptr, pool.get(), src, std::array{half.view(), quarter.view()}), POK);
  // The taps add up to 1024, so a shift by 10 keeps flat areas as they are. The negative tap can
  // push a sum below 0 or above 255, hence the clamp after each pass.
  const auto finish = [](int sum) { return std::clamp(sum >> 10, 0, 255); };
  ExpectPixels(half, [&](int x, int y) { return NaiveD4(src, x, y, {-93, 162, 605, 350}, finish); });
  ExpectPixels(quarter, [&](int x, int y) { return NaiveD4(half, x, y, {-93, 162, 605, 350}, finish); });
}

TEST_P(LowLightScaling, WaveletRoundTripMatchesNaiveFilters) {
  const auto src = RandomPlane(width, height, 2);
  const TestPlane<int32_t> half(width / 2, height / 2), quarter(width / 4, height / 4), full(width, height);
  const std::array levels{half.view(), quarter.view()};
  constexpr std::array kTaps{-132, 229, 857, 494};
  ASSERT_EQ(LowLight_D4Decompose(nullptr, pool.get(), src, levels), POK);
  // Bytes are shifted by 5 in each pass instead of 10, which leaves these coefficients 1024 times
  // larger. The last step of the reconstruction makes up for it by shifting 20 instead of 10.
  ExpectPixels(half, [&](int x, int y) { return NaiveD4(src, x, y, kTaps, [](int sum) { return sum >> 5; }); });
  ExpectPixels(quarter, [&](int x, int y) { return NaiveD4(half, x, y, kTaps, [](int sum) { return sum >> 10; }); });

  ASSERT_EQ(LowLight_D4Reconstruct(nullptr, pool.get(), levels, full), POK);
  // Reconstruction overwrites half with the enlarged quarter, and full is then made from this new
  // half. What decomposition had put there is gone.
  ExpectPixels(half, [&](int x, int y) { return NaiveD4Enlarged(quarter, x, y, 10); });
  ExpectPixels(full, [&](int x, int y) { return NaiveD4Enlarged(half, x, y, 20); });

  // The seed of src gives an equal plane, from which the byte version subtracts the reconstruction
  // in place. The levels can be used a second time because quarter is unchanged and half is
  // written afresh.
  const auto luma = RandomPlane(width, height, 2);
  ASSERT_EQ(LowLight_D4Reconstruct(nullptr, pool.get(), levels, luma), POK);
  ExpectPixels(luma, [&](int x, int y) { return std::clamp(src.at(x, y) - full.at(x, y), 0, 255); });
}

TEST(LowLightWavelet, AConstantComesBackAndFailuresAreReported) {
  const TestPlane<uint8_t> src(16, 16);
  View_Fill(src.view(), 100);
  const TestPlane<int32_t> half(8, 8), quarter(4, 4), full(16, 16);
  const std::array levels{half.view(), quarter.view()};
  ExpectAllocationFailuresReported([&]() -> Result {
    RETURN_IF_FAILED(LowLight_D4Decompose(nullptr, nullptr, src, levels));
    // The taps add up to 1448, so a flat 100 becomes 144800 >> 5 = 4525 after one pass and 4525 *
    // 1448 >> 5 = 204756 after the other.
    EXPECT_EQ(half.at(3, 3), 204756);
    return LowLight_D4Reconstruct(nullptr, nullptr, levels, full);
  });
  // The taps add up to 723 at even positions and 725 at odd ones, and the shifts cut off
  // fractions, so 100 can come back as 99.
  EXPECT_TRUE(AreNear(AsCvMat(full), cv::Mat(16, 16, CV_32S, 100), 1));
}

TEST_P(LowLightScaling, Pow2ResizeInterpolatesAndPicksTheSamplesBack) {
  for (const int shift : {1, 2}) {
    const auto small = RandomPlane<int32_t>(width >> shift, height >> shift, 3);
    const TestPlane<int32_t> large(width, height), back(small.width, small.height);
    const int factor = 1 << shift;
    const auto blend = [&](int64_t a, int64_t b, int position) {
      // With factor 4, position 5 gives (3 * a + b + 2) >> 2 from samples 1 and 2. The 64-bit
      // operands keep a weighted int32_t sample from overflowing.
      return ((factor - position % factor) * a + position % factor * b + factor / 2) >> shift;
    };
    ASSERT_EQ(LowLight_ResizePow2I32(pool.get(), small, large, 0, shift), POK);
    ExpectPixels(large, [&](int x, int y) {
      // Rows are blended and rounded before columns. Past the end the last sample repeats: 70
      // columns come from 17, so position 69 asks for samples 17 and 18 and gets 16 for both.
      const auto column = [&](int i) {
        return blend(Repeated(small, i, y / factor), Repeated(small, i, y / factor + 1), y);
      };
      return blend(column(x / factor), column(x / factor + 1), x);
    });
    ASSERT_EQ(LowLight_ResizePow2I32(pool.get(), large, back, shift, 0), POK);
    // Shrinking takes every second or fourth sample, and there the blend had given its first
    // sample full weight, so the small plane returns exactly.
    ExpectPixels(back, [&](int x, int y) { return small.at(x, y); });
  }
  // Exactly one of the shifts may be set, to 1 or 2. Neither, both, 3 and a negative one are
  // refused, even with empty planes.
  for (const auto& [reduce, enlarge] : {std::pair{0, 0}, {1, 1}, {3, 0}, {0, -1}}) {
    EXPECT_EQ(LowLight_ResizePow2I32(nullptr, {}, {}, reduce, enlarge), PERR_UNSUPPORTED);
  }
}

Pixel2 NaiveDoubled(const View<Pixel2>& src, int x, int y) {
  const auto channel = [&](int c) -> uint8_t {
    // An even position reads the same sample twice and an odd one reads two neighbours: 4 uses
    // sample 2 alone, 5 uses 2 and 3.
    const auto row = [&](int j) { return Repeated(src, x / 2, j)[c] + Repeated(src, (x + 1) / 2, j)[c]; };
    return (row(y / 2) + row((y + 1) / 2) + 2) >> 2;
  };
  return {channel(0), channel(1)};
}

TEST_P(LowLightScaling, ChromaDoublingIsSeamlessAndKeepsOutOfItsMargins) {
  const auto src = RandomPlane<Pixel2>(width / 2, height / 2, 4);
  const TestPlane<Pixel2> whole(width, height);
  ASSERT_EQ(LowLight_Upsample2xBands(pool.get(), src, whole), POK);
  ExpectPixels(whole, [&](int x, int y) { return NaiveDoubled(src, x, std::min(y, 2 * src.height - 1)); });

  const TestPlane<Pixel2> framed(2 * src.width + 4, 2 * src.height + 6);
  // The margins take up all the extra size, 3 + 1 columns and 2 + 4 rows, and differ from each
  // other, so that mixed up sides would show.
  LowLight_Upsample2x(src, framed, {0, framed.height}, {.top = 2, .bottom = 4, .left = 3, .right = 1});
  ExpectPixels(framed, [&](int x, int y) {
    const bool inside = x >= 3 && x < framed.width - 1 && y >= 2 && y < framed.height - 4;
    // Outside the picture the guard bytes must still be there: margins are skipped, not filled.
    return inside ? NaiveDoubled(src, x - 3, y - 2) : Pixel2{kGuardByte, kGuardByte};
  });
}

TEST_P(LowLightScaling, PyrDownWideMatchesNaiveFilter) {
  const auto src = RandomPlane<Pixel2>(width, height, 5);
  const TestPlane<Pixel2> dst((width + 1) / 2, (height + 1) / 2);
  ASSERT_EQ(LowLight_PyrDownWide(nullptr, pool.get(), src, dst), POK);
  ExpectPixels(dst, [&](int x, int y) {
    const auto channel = [&](int c) -> uint8_t {
      int sum = 8;
      for (int j = -1; j <= 1; ++j) {
        for (int i = -1; i <= 1; ++i) {
          // The weights are 1, 2, 1 on each axis and add up to 16, with 8 for rounding. Edges
          // differ by axis: column -1 repeats column 0, but row -1 mirrors to row 1.
          sum += (2 - i * i) * (2 - j * j) * Mirrored(src, Border_Replicate(2 * x + i, width), 2 * y + j)[c];
        }
      }
      return sum >> 4;
    };
    return Pixel2{channel(0), channel(1)};
  });
  // A plane is never half its own size here, so this must be refused.
  EXPECT_EQ(LowLight_PyrDownWide(nullptr, pool.get(), dst, dst), PERR_INVALID_ARG);
}

TEST_P(LowLightScaling, PyrDownQuarterIsEverySecondSampleOfAGaussianPyramid) {
  const auto src = RandomPlane(width, height, 6);
  const TestPlane<uint8_t> dst((width + 3) / 4, (height + 3) / 4);
  ASSERT_EQ(LowLight_PyrDownQuarter(nullptr, pool.get(), src, dst), POK);
  cv::Mat half;
  cv::pyrDown(AsCvMat(src), half);
  // The size rounded up matches halving twice: 70 columns give 35, then 18, and the last one reads
  // column 34 of half.
  ExpectPixels(dst, [&](int x, int y) { return half.at<uint8_t>(2 * y, 2 * x); });
}

TEST_P(LowLightScaling, ResizePlaneIsBilinearFromTheCorner) {
  const auto src = RandomPlane(width, height, 7);
  const TestPlane<uint8_t> dst(2 * width, 4 * height);
  // The pixels checked below are what these calls left in dst, so they have to end with a complete
  // result.
  ExpectAllocationFailuresReported([&] { return LowLight_ResizePlane(pool.get(), src, dst); });
  ExpectPixels(dst, [&](int x, int y) {
    const auto row = [&](int j) { return Repeated(src, x / 2, j) + Repeated(src, (x + 1) / 2, j); };
    // Width doubles and height grows fourfold, so the weights add up to 2 * 4 = 8. Row 6 mixes
    // rows 1 and 2 equally, and the division cuts the fraction off instead of rounding.
    return ((4 - y % 4) * row(y / 4) + y % 4 * row(y / 4 + 1)) / 8;
  });
}

}  // namespace
}  // namespace zeph::test
