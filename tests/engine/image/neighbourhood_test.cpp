/*
 * Tests filters that compute a pixel from its surroundings: morphology, smoothing, sharpening and
 * edge maps. Results are compared with OpenCV or with a rule evaluated per pixel, over the cases
 * of ForEachPlaneCase or, for Canny, on one fixed plane. The borders need the most care, because
 * the functions differ there: some repeat edge pixels, some ignore what lies outside, and one
 * writes a fixed value.
 */
#include <opencv2/imgproc.hpp>

#include "base/border.h"
#include "engine/image/edges.h"
#include "engine/image/morphology.h"
#include "engine/image/sharpen.h"
#include "engine/image/smoothing.h"
#include "support/plane_cases.h"
#include "support/platform_hooks.h"

namespace zeph::test {
namespace {

TEST(Morphology, AgreesWithOpenCv) {
  const auto rect = [](int side) { return cv::getStructuringElement(cv::MORPH_RECT, {side, side}); };
  const auto ellipse = [](int side) { return cv::getStructuringElement(cv::MORPH_ELLIPSE, {side, side}); };
  cv::Mat_<uint8_t> round5 = rect(5);
  // The square without its corners is tested for erosion only, hence the null pointer in its row
  // of the table.
  round5(0, 0) = round5(0, 4) = round5(4, 0) = round5(4, 4) = 0;
  const struct {
    decltype(&ImgPlane_Dilate3x3) dilate, erode;
    cv::Mat element;
  } cases[] = {{ImgPlane_Dilate3x3, ImgPlane_Erode3x3, rect(3)},
               {ImageMat_DilateRect5, ImageMat_ErodeRect5, rect(5)},
               {nullptr, ImageMat_ErodeRound5, round5},
               {ImageMat_DilateRect7, ImageMat_ErodeRect7, rect(7)},
               {ImageMat_DilateEllipse7, ImageMat_ErodeEllipse7, ellipse(7)},
               {ImageMat_DilateEllipse9, ImageMat_ErodeEllipse9, ellipse(9)}};
  ForEachPlaneCase([&](TaskPool* pool, View<uint8_t> src, View<uint8_t> dst) {
    for (const auto& [dilate, erode, element] : cases) {
      cv::Mat expected;
      // With its default border, OpenCV never lets a pixel outside the plane win a minimum or
      // maximum, so the window in effect shrinks at the edges.
      cv::erode(AsCvMat(src), expected, element);
      ASSERT_EQ(erode(pool, src, dst), POK);
      EXPECT_TRUE(AreNear(AsCvMat(dst), expected)) << element;
      if (!dilate) continue;
      cv::dilate(AsCvMat(src), expected, element);
      ASSERT_EQ(dilate(pool, src, dst), POK);
      EXPECT_TRUE(AreNear(AsCvMat(dst), expected)) << element;
    }
  });
}

TEST(Smoothing, BoxMeanIsWithinOneOfOpenCv) {
  ForEachPlaneCase([](TaskPool* pool, View<uint8_t> src, View<uint8_t> dst) {
    for (const int radius : {0, 2, 20}) {
      cv::Mat expected;
      cv::blur(AsCvMat(src), expected, {2 * radius + 1, 2 * radius + 1}, {-1, -1}, cv::BORDER_REPLICATE);
      ASSERT_EQ(ImgPlane_BoxMeanU8(pool, src, dst, radius), POK);
      EXPECT_TRUE(AreNear(AsCvMat(dst), expected, 1)) << radius;
    }
  });
}

TEST(Smoothing, GaussiansAreExactIncludingTheirBorders) {
  const struct {
    decltype(&ImgPlane_GaussianBlur7U8) blur;
    // Half of a symmetric kernel, centre first: {6, 4, 1} stands for 1 4 6 4 1, which sums to 16,
    // and 16 * 16 is the total.
    std::vector<int> taps;
    int total;
  } cases[] = {{ImgPlane_GaussianBlur3x3U8, {2, 1}, 16},
               {ImgPlane_GaussianBlur5x5U8, {6, 4, 1}, 256},
               {ImgPlane_GaussianBlur7U8, {72, 56, 28, 8}, 65536}};
  ForEachPlaneCase([&](TaskPool* pool, View<uint8_t> src, View<uint8_t> dst) {
    for (const auto& test : cases) {
      const int radius = static_cast<int>(test.taps.size()) - 1;
      ASSERT_EQ(test.blur(pool, src, dst), POK);
      EXPECT_TRUE(FollowsRule(dst, [&](int x, int y) {
        // Starting from half the total turns the final division into rounding to nearest.
        int sum = test.total / 2;
        for (int dy = -radius; dy <= radius; ++dy) {
          for (int dx = -radius; dx <= radius; ++dx) {
            // Along rows, the 7-tap form replaces a column outside the plane by the centre column:
            // at x = 1 the tap for column -2 reads column 1, not the edge column 0.
            const int column = radius == 3 && !src.contains(x + dx, 0) ? x : Border_Replicate(x + dx, src.width);
            sum += test.taps[std::abs(dx)] * test.taps[std::abs(dy)] *
                   src.at(column, Border_Replicate(y + dy, src.height));
          }
        }
        return sum / test.total;
      })) << radius;
    }
  });
}

TEST(Sharpen, BoostsTheDifferenceFromTheTruncatedMean) {
  constexpr int kGain = 90;
  ForEachPlaneCase([](TaskPool* pool, View<uint8_t> src, View<uint8_t> dst) {
    cv::Mat_<int> sums;
    cv::boxFilter(AsCvMat(src), sums, CV_32S, {5, 5}, {-1, -1}, false, cv::BORDER_REPLICATE);
    for (const uint8_t sigma : {0, 5}) {
      ASSERT_EQ(ImgPlane_SharpenDetailU8(pool, src, dst, kGain, 2, sigma), POK);
      EXPECT_TRUE(FollowsRule(dst, [&](int x, int y) {
        // 167772 / 2^22 falls just short of 1 / 25, so a flat 100 has sum 2500 but mean 99. The
        // resulting d of 1 adds 90 / 128, which the last shift drops, and 100 stays 100.
        const int d = std::max(src.at(x, y) - (sums(y, x) * 167772 >> 22), -25);
        // With sigma 5 small differences are boosted less: d = 5 gives 1 - exp(-0.5) = 0.39 and a
        // gain of 35 instead of 90.
        const double fade = sigma == 0 ? 1 : 1 - std::exp(-d * d / 50.0);
        return std::clamp((d * static_cast<int>(fade * kGain + 0.5) + 128 * src.at(x, y)) >> 7, 0, 255);
      }));
    }
  });
}

TEST(Edges, SobelMapsClipAndThresholdTheGradient) {
  ForEachPlaneCase([](TaskPool* pool, View<uint8_t> src, View<uint8_t> dst) {
    // The narrow range keeps gradients within 120, so that both limits, 8 and 48, come into play.
    FillRandom(src, 5, 100, 130);
    cv::Mat_<int16_t> dx, dy;
    cv::Sobel(AsCvMat(src), dx, CV_16S, 1, 0);
    cv::Sobel(AsCvMat(src), dy, CV_16S, 0, 1);
    const auto strength = [](int gradient) { return std::abs(gradient) < 8 ? 0 : std::min(std::abs(gradient), 48); };
    ImgPlane_SobelXThreshold(pool, src, dst, 8, 48);
    // The first and last columns hold the upper limit whatever the gradient; the vertical map
    // below has no such rule.
    EXPECT_TRUE(FollowsRule(dst, [&](int x, int y) { return x == 0 || x == src.width - 1 ? 48 : strength(dx(y, x)); }));
    ImgPlane_SobelYThreshold(pool, src, dst, 8, 48);
    EXPECT_TRUE(FollowsRule(dst, [&](int x, int y) { return strength(dy(y, x)); }));
  });
}

TEST(Edges, CannyAgreesWithOpenCvBandByBand) {
  const Owned<TaskPool> pool = TaskPool_CreateOwned(3);
  const auto src = RandomPlane(131, 83, 1);
  const TestPlane<uint8_t> dst(131, 83);
  cv::Mat dx, dy;
  cv::GaussianBlur(AsCvMat(src), AsCvMat(src), {}, 2);
  cv::Sobel(AsCvMat(src), dx, CV_16S, 1, 0);
  cv::Sobel(AsCvMat(src), dy, CV_16S, 0, 1);
  for (const bool l2Gradient : {false, true}) {
    ASSERT_EQ(ImageMat_Canny(nullptr, pool.get(), 8, src, dst, l2Gradient, 15, 45), POK);
    // The 83 rows form four bands of 83 / 4 = 20, with the remainder in the last. Gradients come
    // from the whole plane, but edges are thinned and linked within a band, so a weak edge gets no
    // support from across a cut.
    for (const cv::Range band : {cv::Range(0, 20), {20, 40}, {40, 60}, {60, 83}}) {
      cv::Mat expected;
      cv::Canny(dx.rowRange(band).clone(), dy.rowRange(band).clone(), expected, 15, 45, l2Gradient);
      // Guards against a match between two nearly empty maps.
      ASSERT_GT(cv::countNonZero(expected), 50);
      EXPECT_TRUE(AreNear(AsCvMat(dst).rowRange(band), expected));
    }
  }
  EXPECT_TRUE(dst.paddingIntact());
  ExpectAllocationFailuresReported([&] { return ImageMat_Canny(nullptr, nullptr, 1, src, dst, false, 15, 45); });
}

}  // namespace
}  // namespace zeph::test
