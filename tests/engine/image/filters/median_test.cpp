/*
 * Checks median filters of several shapes, against OpenCV for square windows and against rules
 * written out pixel by pixel for the rest. ForEachPlaneCase supplies source, destination and
 * worker pool, and the pool may be null. The masked and weighted forms leave some pixels
 * unwritten, so dst gets known content beforehand that must still be there.
 */
#include "engine/image/filters/median.h"

#include <map>
#include <opencv2/imgproc.hpp>

#include "base/border.h"
#include "support/plane_cases.h"

namespace zeph::test {
namespace {

cv::Mat_<uint8_t> OpenCvMedian(View<uint8_t> src, int ksize) {
  cv::Mat median;
  cv::medianBlur(AsCvMat(src), median, ksize);
  return median;
}

int Middle(std::vector<int> values) {
  std::ranges::sort(values);
  return values[values.size() / 2];
}

TEST(Median, AgreesWithOpenCv) {
  ForEachPlaneCase([](TaskPool* pool, View<uint8_t> src, View<uint8_t> dst) {
    View_Fill<uint8_t>(src.crop(Rect_Clip({20, 10, 97, 30}, src.size())), 77);  // for the short cut over flat blocks
    for (const int ksize : {-1, 0, 1, 3, 4, 5, 7, 9}) {
      // -1 % 2 is -1 in C++, so a negative size is unusable just like an even one. The short
      // circuit below then keeps it from OpenCV, which rejects such sizes.
      const bool usable = ksize % 2 == 1 && ksize / 2 <= std::min(src.width, src.height);
      ASSERT_EQ(Median_FilterU8(pool, src, dst, ksize), usable ? POK : PERR_INVALID_ARG);
      EXPECT_TRUE(!usable || AreNear(AsCvMat(dst), OpenCvMedian(src, ksize))) << ksize;
    }
  });
}

TEST(Median, FixedShapesMirrorTheBorder) {
  ForEachPlaneCase([](TaskPool* pool, View<uint8_t> src, View<uint8_t> dst) {
    const auto at = [&](int x, int y) {
      return src.at(Border_Reflect101(x, src.width), Border_Reflect101(y, src.height));
    };
    Median_FilterCross5(pool, src, dst);
    EXPECT_TRUE(FollowsRule(dst, [&](int x, int y) {
      return Middle({at(x, y), at(x - 1, y), at(x + 1, y), at(x, y - 1), at(x, y + 1)});
    }));
    Median_Filter3Tap(pool, src, dst);
    EXPECT_TRUE(FollowsRule(dst, [&](int x, int y) {
      // The two directions treat the border differently: in the last column the right neighbour is
      // the pixel itself, which then wins as two of three, while below the last row the plane is
      // mirrored.
      return Middle({at(x, y), at(std::min(x + 1, src.width - 1), y), at(x, y + 1)});
    }));
  });
}

TEST(Median, MaskedFormsWriteOnlyMaskedPixelsInsideTheBorder) {
  ForEachPlaneCase([](TaskPool* pool, View<uint8_t> src, View<uint8_t> dst) {
    const auto mask = RandomPlane(src.width, src.height, 2);
    // The values of 100 and more stay varied because the half-size form can use them as weights.
    AsCvMat(mask).setTo(0, AsCvMat(mask) < 100);
    for (const int radius : {1, 2, 3}) {
      const cv::Mat_<uint8_t> median = OpenCvMedian(src, 2 * radius + 1);
      const auto inside = [&](int x, int y) {
        return src.contains(x - radius, y - radius) && src.contains(x + radius, y + radius);
      };
      View_Copy(src, dst);
      Median_FilterMasked(pool, src, dst, mask, radius);
      EXPECT_TRUE(
          FollowsRule(dst, [&](int x, int y) { return inside(x, y) && mask.at(x, y) ? median(y, x) : src.at(x, y); }));

      View_Copy(src, dst);
      Median_FilterByHalfMask(pool, src, dst, mask.crop({0, 0, src.width / 2, src.height / 2}), radius);
      EXPECT_TRUE(FollowsRule(dst, [&](int x, int y) -> int {
        const int m = mask.at(x / 2, y / 2);
        // Pixels are treated in horizontal pairs: with radius 1, x = 1 is inside but its partner x
        // = 0 is not, so both stay.
        if (m == 0 || !inside(x, y) || !inside(x ^ 1, y)) return src.at(x, y);
        // With a pool the mask value blends: source 0, median 200 and m = 255 give 51128 >> 8 =
        // 199. Without one the median is taken whole.
        return pool ? ((255 - m) * src.at(x, y) + m * median(y, x) + 128) >> 8 : median(y, x);
      }));
    }
  });
}

TEST(Median, JointFormWeighsByPositionLumaAndChroma) {
  ForEachPlaneCase([](TaskPool* pool, View<uint8_t> values, View<uint8_t> dst) {
    View_Fill<uint8_t>(values.crop(Rect_Clip({20, 10, 60, 30}, values.size())), 77);
    const auto luma = RandomPlane(values.width, values.height, 2, 100, 160),
               mask = RandomPlane(values.width, values.height, 3, 0, 3);
    const auto chroma = RandomPlane<Pixel2>(values.width, values.height, 4, 120, 136);
    View_Fill<uint8_t>(dst, 1);
    ASSERT_EQ(Median_JointWeighted(nullptr, pool, values, luma, chroma, mask, dst, {7, 30, 3, 16, 8}), POK);
    EXPECT_TRUE(FollowsRule(dst, [&](int x, int y) {
      if (!values.contains(x - 3, y - 3) || !values.contains(x + 3, y + 3) || !mask.at(x, y) || values.at(x, y) <= 30)
        return 1;
      std::map<int, double> weights;
      double rest = 0;
      // Steps of 2 from an odd offset visit 16 samples and skip the centre pixel itself.
      for (int v = y - 3; v <= y + 3; v += 2) {
        for (int u = x - 3; u <= x + 3; u += 2) {
          const int colour =
              std::abs(chroma.at(u, v)[0] - chroma.at(x, y)[0]) + std::abs(chroma.at(u, v)[1] - chroma.at(x, y)[1]);
          const double distance =
              std::hypot(std::hypot(u - x, v - y) / 3, (luma.at(u, v) - luma.at(x, y)) / 16.0, colour / 8.0);
          const double weight = std::exp(-distance * distance / 2);
          weights[values.at(u, v)] += weight;
          rest += weight / 2;
        }
      }
      // Weighted median: bins come in ascending value, and the one that brings half the total
      // weight below zero wins. Weights 0.2, 0.5, 0.3 for 10, 20, 30 take rest from 0.5 to 0.3 to
      // -0.2 and give 20.
      return std::ranges::find_if(weights, [&](const auto& bin) { return (rest -= bin.second) < 0; })->first;
    }));
  });
}

TEST(Median, JointFormKeepsAPixelUnlikeAllItsSamples) {
  const auto values = RandomPlane(3, 3, 1, 1, 9), luma = RandomPlane(3, 3, 1, 0, 0), dst = RandomPlane(3, 3, 1, 50, 50);
  // The centre now differs from its samples by 255 / 16, about 16 sigmas. Their weights, near
  // exp(-127), count for nothing, and dst must keep its 50.
  luma.at(1, 1) = 255;
  ASSERT_EQ(
      Median_JointWeighted(nullptr, nullptr, values, luma, TestPlane<Pixel2>(3, 3), values, dst, {3, 0, 24, 16, 8}),
      POK);
  EXPECT_EQ(dst.at(1, 1), 50);
}

}  // namespace
}  // namespace zeph::test
