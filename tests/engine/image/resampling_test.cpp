/*
 * Checks resizing and rotation of planes, either against a model computed sample by sample or
 * against OpenCV. The tests hand the functions under test to the fixture's checkers, which make
 * the sources, run the function on the shared pool and look at the result and at the padding
 * around it. Resizing by tables has its own test, because its tables must be built for the same
 * two sizes before they are used.
 */
#include <opencv2/imgproc.hpp>

#include "base/rotate/rotate.h"
#include "engine/image/fixed_scale.h"
#include "engine/image/plane_rotate.h"
#include "engine/image/resize.h"
#include "support/images.h"
#include "support/platform_hooks.h"

namespace zeph::test {
namespace {

// Holds one checker for each kind of function, templated on the pixel type so that grey, paired
// and three-byte planes go through the same cases. GoogleTest makes a new fixture for each test,
// so the pool is shared within a test but not between tests.
class Resampling : public testing::Test {
 protected:
  /// The weights of the source samples, from the first one on, that make position `d` of one axis.
  using Taps = std::function<std::pair<int, std::vector<int>>(int d)>;

  /// Compares a scaler with the rounded weighted mean over a source whose edges repeat.
  template <typename T, typename Sample = uint8_t>
  void expectScaler(void (*scale)(TaskPool*, ConstView<T>, View<T>), double factor, const Taps& taps) {
    // The views `in` and `out` count samples in a row, but src.width counts pixels, so columns
    // have to be converted by this factor.
    constexpr int kChannels = sizeof(T) / sizeof(Sample);
    for (const Size size : {Size{203, 38}, Size{4, 4}, Size{1, 1}}) {
      for (const int extra : {-1, 0, 1}) {
        const auto src = RandomPlane<T>(size.width, size.height, 1);
        // The destination may be one pixel smaller or larger than the exact size: 203 columns
        // halved give 100, 101 and 102. The lower bound of 1 keeps the smallest source from asking
        // for an empty plane.
        TestPlane<T> dst(std::max(int(size.width * factor) + extra, 1), std::max(int(size.height * factor) + extra, 1));
        scale(pool.get(), src, dst);
        const View<Sample> in = src.template as<Sample>(), out = dst.template as<Sample>();
        for (int y = 0; y < out.height; ++y) {
          for (int x = 0; x < out.width; ++x) {
            const auto [left, across] = taps(x / kChannels);
            const auto [top, down] = taps(y);
            int sum = 0, total = 0;
            for (int j = 0; j < std::ssize(down); ++j) {
              for (int i = 0; i < std::ssize(across); ++i) {
                // The pixel is clamped before the channel is added, so a repeated edge stays
                // within its own channel.
                const int column = std::clamp(left + i, 0, src.width - 1) * kChannels + x % kChannels;
                sum += across[i] * down[j] * in.at(column, std::clamp(top + j, 0, src.height - 1));
                total += across[i] * down[j];
              }
            }
            // Half the total rounds to nearest: weights 1, 3 across and 3, 1 down add up to 16,
            // which gives (sum + 8) / 16.
            ASSERT_EQ(out.at(x, y), (sum + total / 2) / total) << x << ", " << y << " of " << dst.width;
          }
        }
        EXPECT_TRUE(dst.paddingIntact());
      }
    }
  }

  template <typename T>
  void expectResizer(Result (*resize)(TaskPool*, MemMgr*, ConstView<T>, View<T>)) {
    const auto src = RandomPlane<T>(204, 60, 2);
    // The last number is the tolerance in levels. It is 0 for the unchanged size, which has to
    // come out as an exact copy.
    const std::tuple<Size, int, int> cases[] = {
        {{102, 30}, cv::INTER_AREA, 1},   {{51, 15}, cv::INTER_AREA, 1},    {{77, 23}, cv::INTER_AREA, 1},
        {{204, 59}, cv::INTER_AREA, 1},   {{203, 60}, cv::INTER_AREA, 1},   {{19, 7}, cv::INTER_AREA, 1},
        {{451, 97}, cv::INTER_LINEAR, 2}, {{33, 161}, cv::INTER_LINEAR, 2}, {{204, 60}, cv::INTER_LINEAR, 0}};
    for (const auto& [size, interpolation, tolerance] : cases) {
      TestPlane<T> dst(size.width, size.height);
      cv::Mat expected;
      cv::resize(AsCvMat(src), expected, {size.width, size.height}, 0, 0, interpolation);
      ASSERT_EQ(resize(pool.get(), nullptr, src, dst), POK);
      EXPECT_TRUE(AreNear(AsCvMat(dst), expected, tolerance)) << expected.size();
      EXPECT_TRUE(dst.paddingIntact());
      // One shrinking and one enlarging case are run again with allocations that fail.
      if (size.width == 77 || size.width == 451) {
        ExpectAllocationFailuresReported([&] { return resize(nullptr, nullptr, src, dst); });
      }
    }
  }

  template <typename T>
  void expectRotator(Result (*rotate)(TaskPool*, int, ConstView<T>, View<T>)) {
    for (const Size size : {Size{203, 149}, Size{3, 2}}) {
      const auto src = RandomPlane<T>(size.width, size.height, 3);
      for (const int angle : {90, 180, 270}) {
        const Size turned = Rotate_TurnedSize(size, angle);
        TestPlane<T> dst(turned.width, turned.height);
        cv::Mat expected;
        // OpenCV numbers its turns 0, 1 and 2 for 90 clockwise, 180 and 90 counterclockwise, so
        // 270 becomes 2 and angles count clockwise.
        cv::rotate(AsCvMat(src), expected, angle / 90 - 1);
        ASSERT_EQ(rotate(pool.get(), angle, src, dst), POK);
        EXPECT_TRUE(AreNear(AsCvMat(dst), expected)) << angle;
        EXPECT_TRUE(dst.paddingIntact());
      }
      TestPlane<T> same(size.width, size.height);
      // Angle 0 is accepted for three-byte pixels only.
      EXPECT_EQ(rotate(nullptr, 0, src, same), sizeof(T) == 3 ? POK : PERR_UNSUPPORTED);
      // A quarter turn needs width and height exchanged, so a destination of the source's own size
      // is refused.
      EXPECT_EQ(rotate(nullptr, 90, src, same), PERR_INVALID_ARG);
    }
  }

  Owned<TaskPool> pool = TaskPool_CreateOwned(4);
};

TEST_F(Resampling, FixedFactorsAreExactUpToAndBeyondTheEdges) {
  // Makes taps that are the same at every position and start at the first source sample of its
  // block.
  const auto block = [](int step, std::vector<int> weights) -> Taps {
    return [=](int d) { return std::pair{step * d, weights}; };
  };
  expectScaler(ImgPlane_Downscale2xU8, 0.5, block(2, {1, 1}));
  expectScaler(ImgPlane_Downscale2xUV, 0.5, block(2, {1, 1}));
  expectScaler<uint16_t, uint16_t>(ImgPlane_Downscale2xU16, 0.5, block(2, {1, 1}));
  expectScaler(ImgPlane_Downscale4xU8, 0.25, block(4, {1, 1, 1, 1}));
  // Only the middle two of four samples count: position 3 starts at 12 and averages 13 and 14.
  expectScaler(ImgPlane_Downscale4xUV, 0.25, block(4, {0, 1, 1}));
  // The function takes no pool, so a lambda drops it; T must then be named, since it cannot be
  // deduced from a lambda.
  expectScaler<uint8_t>([](TaskPool*, auto src, auto dst) { ImgPlane_Decimate2xU8(src, dst); }, 0.5, block(2, {1}));
  expectScaler(ImgPlane_Upscale2xU8, 2, [](int d) {
    // The nearer sample weighs 3 and the farther 1: position 4 mixes samples 1 and 2 as 1 to 3,
    // position 5 samples 2 and 3 as 3 to 1. The leading 0 lets both start at d / 2 - 1.
    return std::pair{d / 2 - 1, d % 2 ? std::vector{0, 3, 1} : std::vector{1, 3}};
  });
  // Even positions copy a sample and odd ones average two: position 4 is sample 2, position 5 the
  // mean of 2 and 3.
  expectScaler(ImgPlane_Upscale2xUV, 2, [](int d) { return std::pair{d / 2, std::vector{1, d % 2}}; });
}

TEST_F(Resampling, TheGeneralResizeAveragesAreasOrInterpolates) {
  expectResizer(ImgPlane_ResizeU8);
  expectResizer(ImgPlane_ResizeUV);
}

TEST_F(Resampling, TableResizesFollowTheirEntriesExactly) {
  ImageMat src, bilinear, nearest;
  ResizeTables tables;
  // Rows come before columns here, so src is 45 wide and 19 high.
  ASSERT_EQ(ImageMat_Create(src, 19, 45, IMT_U8C1) | ImageMat_Create(bilinear, 101, 70, IMT_U8C1) |
                ImageMat_Create(nearest, 101, 70, IMT_U8C1),
            POK);
  FillRandom(src.view(), 4);
  // The tables are still empty and have to be refused.
  EXPECT_EQ(ImageMat_ResizeBilinearU8(pool.get(), src, bilinear, tables), PERR_INVALID_ARG);
  ASSERT_EQ(ImageMat_BuildResizeTables(nullptr, src.size(), 1, bilinear.size(), tables), POK);
  ASSERT_EQ(ImageMat_ResizeBilinearU8(pool.get(), src, bilinear, tables), POK);
  ASSERT_EQ(ImageMat_ResizeNearestU8(pool.get(), src, nearest, tables), POK);
  // An entry's index + 1 may lie past the last sample, which is then repeated.
  const auto at = [&](int x, int y) { return src.view().at(std::min(x, 44), std::min(y, 18)); };
  for (int y = 0; y < 101; ++y) {
    for (int x = 0; x < 70; ++x) {
      // One array serves both axes: 70 entries for the columns, then 101 for the rows.
      const ResizeEntry column = tables.pTable[x], row = tables.pTable[70 + y];
      const auto across = [&](int r) {
        return at(column.index, r) * (128 - column.weight) + at(column.index + 1, r) * column.weight;
      };
      // Weights are out of 128 on each axis, so the products add up to 16384, or 1 << 14, and 8192
      // rounds.
      ASSERT_EQ(bilinear.view().at(x, y),
                (across(row.index) * (128 - row.weight) + across(row.index + 1) * row.weight + 8192) >> 14);
      // A weight of 64, exactly halfway, already goes to the next sample.
      ASSERT_EQ(nearest.view().at(x, y), at(column.index + (column.weight >= 64), row.index + (row.weight >= 64)));
    }
  }
  // These tables are for a source one column wider than src, so their entries do not fit it.
  ASSERT_EQ(ImageMat_BuildResizeTables(nullptr, {46, 19}, 1, bilinear.size(), tables), POK);
  EXPECT_EQ(ImageMat_ResizeBilinearU8(pool.get(), src, bilinear, tables), PERR_INVALID_ARG);
  tables.channels = 2;
  // The tables still belong to the wider source, yet the channel count has to decide the result.
  EXPECT_EQ(ImageMat_ResizeNearestU8(pool.get(), src, nearest, tables), PERR_UNSUPPORTED);
}

TEST_F(Resampling, RotationsMatchOpenCV) {
  expectRotator(ImgPlane_RotateU8);
  expectRotator(ImgPlane_RotateUV);
  expectRotator(ImgPlane_RotateBGR24);
}

}  // namespace
}  // namespace zeph::test
